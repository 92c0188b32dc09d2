"""The accidents of the day, at fixed moments of a twenty-minute day (and
at the same share of a shorter or longer one): each begins, and most end a
set time later. The moment each really began and ended is recorded."""

import signal
import time

FULL_DAY = 20
JUMP = 45 * 60

# name: (seconds into a 20-minute day, how long it lasts, whether it hits one workstation)
PLAN = {
    "server": (200, 0, False),      # the Firebird server restarted
    "network": (310, 180, True),    # a workstation's network down
    "freeze": (430, 240, True),     # a workstation stopped (SIGSTOP), then continued
    "kill": (550, 90, True),        # a workstation killed, then started again
    "mail": (730, 180, False),      # the SMTP server down
    "clock": (850, 0, True),        # a workstation's wall clock 45 minutes ahead
}
DESCRIPTION = {
    "server": "Firebird server restarted",
    "network": "network down 3 min",
    "freeze": "frozen 4 min (SIGSTOP, SIGCONT)",
    "kill": "killed (SIGKILL), started again",
    "mail": "SMTP server down 3 min",
    "clock": "wall clock 45 min ahead",
}


class Accident:
    def __init__(self, name, begin, length, workstation):
        self.name, self.begin, self.length, self.workstation = name, begin, length, workstation
        self.began = self.ended = None   # real moments

    def label(self):
        who = " (%s)" % self.workstation.name if self.workstation else ""
        return DESCRIPTION[self.name] + who

    def hits(self, ws):
        """Whether it holds up the alarms of ws: the mail server's does not."""
        return self.name == "server" or self.workstation is ws


def plan(names, minutes, start, workstations):
    """The accidents named, at their moments of a day of minutes starting at
    start; the ones that hit a workstation go to the second, third, ...
    (the first is never hit)."""
    accidents, victims = [], 0
    for name in names:
        if name not in PLAN:
            raise ValueError("unknown accident %r (known: %s)" % (name, ", ".join(PLAN)))
        at, length, one = PLAN[name]
        begin = start + at * minutes // FULL_DAY
        if begin + length > start + minutes * 60 - 30:
            raise ValueError("accident %r does not fit in a day of %d minutes" % (name, minutes))
        ws = None
        if one:
            if len(workstations) < 2:
                raise ValueError("accident %r needs a second workstation" % name)
            ws = workstations[1 + victims % (len(workstations) - 1)]
            victims += 1
        accidents.append(Accident(name, begin, length, ws))
    return accidents


def steps(accidents):
    """(moment, what, accident) for each beginning and end, in order."""
    out = []
    for a in accidents:
        out.append((a.begin, "begin", a))
        if a.length:
            out.append((a.begin + a.length, "end", a))
    return sorted(out, key=lambda s: s[0])


def act(step, accident, office):
    ws = accident.workstation
    now = time.time()
    if step == "begin":
        accident.began = now
        if accident.name == "server":
            office.server.restart()
            accident.ended = time.time()
        elif accident.name == "network":
            office.network.set_link(ws.namespace, ws.device, False)
        elif accident.name == "freeze":
            ws.sample()
            ws.signal(signal.SIGSTOP)
        elif accident.name == "kill":
            ws.kill()
        elif accident.name == "mail":
            office.mail.stop()
        elif accident.name == "clock":
            ws.set_clock(JUMP)
            accident.ended = now
        return
    if accident.name == "network":
        office.network.set_link(ws.namespace, ws.device, True)
    elif accident.name == "freeze":
        ws.signal(signal.SIGCONT)
    elif accident.name == "kill":
        ws.start()
    elif accident.name == "mail":
        office.mail.start()
    accident.ended = time.time()
