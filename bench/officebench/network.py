"""A bridge on the host and one network namespace per workstation, joined to
it by a veth pair: each workstation has an address, and so a key, of its
own, and reaches the servers at the bridge's address."""

import subprocess

PREFIX = "10.77.0"
HOST_ADDRESS = PREFIX + ".1"


def ip(*args, namespace=None, check=True):
    command = ["ip"] + (["-n", namespace] if namespace else []) + list(args)
    done = subprocess.run(command, capture_output=True, text=True)
    if check and done.returncode != 0:
        raise RuntimeError("%s: %s" % (" ".join(command), done.stderr.strip()))
    return done.returncode == 0


class Office:
    """Made by make(), undone by remove(), also halfway made."""

    def __init__(self, tag):
        self.tag = tag
        self.bridge = "vob" + tag
        self.namespaces = []

    def make(self):
        held = subprocess.run(["ip", "-4", "-o", "addr", "show"], capture_output=True, text=True).stdout
        if " %s/" % HOST_ADDRESS in held:
            raise RuntimeError("%s is taken already: is another office running?" % HOST_ADDRESS)
        ip("link", "add", self.bridge, "type", "bridge")
        ip("addr", "add", HOST_ADDRESS + "/24", "dev", self.bridge)
        ip("link", "set", self.bridge, "up")

    def add_workstation(self, number):
        """A namespace with its end of a veth pair; returns (namespace, address)."""
        namespace = "vo%s-%d" % (self.tag, number)
        host_end, own_end = "vo%sh%d" % (self.tag, number), "vo%sw%d" % (self.tag, number)
        address = "%s.%d" % (PREFIX, 10 + number)
        ip("netns", "add", namespace)
        self.namespaces.append(namespace)
        ip("link", "add", host_end, "type", "veth", "peer", "name", own_end)
        ip("link", "set", own_end, "netns", namespace)
        ip("link", "set", host_end, "master", self.bridge)
        ip("link", "set", host_end, "up")
        ip("link", "set", "lo", "up", namespace=namespace)
        ip("addr", "add", address + "/24", "dev", own_end, namespace=namespace)
        ip("link", "set", own_end, "up", namespace=namespace)
        return namespace, own_end, address

    @staticmethod
    def set_link(namespace, device, up):
        ip("link", "set", device, "up" if up else "down", namespace=namespace)

    def remove(self):
        # Removing a namespace removes its veth pair with it.
        for namespace in self.namespaces:
            ip("netns", "del", namespace, check=False)
        self.namespaces = []
        ip("link", "del", self.bridge, check=False)


def namespaces_work():
    """True when this machine lets us make a namespace (root, iproute2)."""
    probe = "vo-probe"
    if not ip("netns", "add", probe, check=False):
        return False
    ip("netns", "del", probe, check=False)
    return True
