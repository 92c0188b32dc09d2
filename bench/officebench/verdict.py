"""The verdict of the day: each deadline shown once on each workstation it
was for and on no other, each mail received once, nothing changed by the
accidents; then the alarm latencies, the server's CPU time and the
workstations' peak memory. Returns the number of faults."""

import statistics

from .accidents import JUMP

ON_TIME = ("nel suo minuto", "minuti saltati")
AT_START = "all'avvio"


class Report:
    def __init__(self):
        self.faults = 0

    def fault(self, text):
        self.faults += 1
        print("  FAULT: " + text)


def due_and_shown(d, ws, mostrato, accidents):
    """The real moments the workstation's clock reached the deadline's minute
    and the one it showed it at, with its clock moved by a clock accident."""
    jump = next((a.began for a in accidents if a.name == "clock" and a.workstation is ws and a.began), None)
    if jump is None:
        return d.moment, mostrato
    due = d.moment if d.moment <= jump else (jump if d.moment <= jump + JUMP else d.moment - JUMP)
    return due, (mostrato - JUMP if mostrato - JUMP >= jump - 1 else mostrato)


def check_shown(report, deadlines, ids, rows, workstations):
    """The row that counts for each (deadline, workstation), or faults."""
    by_pair, by_address = {}, {ws.address: ws for ws in workstations}
    known = {}
    for d in deadlines:
        known[ids.get((d.date, d.time, d.pc))] = d
    for id_, pc, modo, mostrato in rows:
        d = known.get(id_)
        if d is None:
            continue   # not a deadline of the day
        if pc not in by_address or not d.is_for(pc):
            report.fault("%s shown on %s, a workstation it is not for (%s)" % (d.text, pc, modo))
            continue
        by_pair.setdefault((id_, pc), []).append((modo, mostrato))
    counted = {}
    lost = doubled = 0
    for id_, d in known.items():
        for ws in workstations:
            if not d.is_for(ws.address):
                continue
            seen = by_pair.get((id_, ws.address), [])
            on_time = [m for modo, m in seen if modo in ON_TIME]
            listed = sorted(m for modo, m in seen if modo == AT_START and m >= d.moment)
            if len(on_time) > 1:
                doubled += 1
                report.fault("%s shown %d times on %s" % (d.text, len(on_time), ws.name))
            elif on_time or listed:
                counted[(id_, ws.address)] = (d, ws, (on_time or listed)[0])
            else:
                lost += 1
                report.fault("%s never shown on %s" % (d.text, ws.name))
    pairs = sum(1 for d in deadlines for ws in workstations if d.is_for(ws.address))
    print("  deadlines shown: %d of %d (deadline, workstation) pairs, %d lost, %d doubled"
          % (len(counted), pairs, lost, doubled))
    return counted


def check_mails(report, deadlines, received, queued):
    expected = {d.mail: d for d in deadlines if d.mail}
    count, delays = {}, []
    for to, message_id, kept in received:
        for address in to:
            count.setdefault(address, []).append(message_id)
            if address in expected:
                delays.append(kept - expected[address].moment)
    for address, d in expected.items():
        n = len(count.get(address, []))
        if n != 1:
            report.fault("mail of %s received %d times" % (d.text, n))
    for address in count:
        if address not in expected:
            report.fault("mail to %s, which no deadline of the day carries" % address)
    states = {}
    for row in queued:
        states[row["stato"]] = states.get(row["stato"], 0) + 1
        ids = count.get(row["mail"], [])
        if row["message_id"] and ids and row["message_id"] not in ids:
            report.fault("invii_mail names %s for %s, the mail received %s" % (row["message_id"], row["mail"], ids))
    print("  mails received: %d for %d deadlines with an address; invii_mail: %s"
          % (sum(len(v) for v in count.values()), len(expected),
             ", ".join("%d %s" % (n, s) for s, n in sorted(states.items())) or "no row"))
    if delays:
        # A workstation whose clock is ahead mails before the minute.
        print("  mail delay (kept by the SMTP server less the deadline's minute): median %.1f s, worst %.1f s, "
              "%d before the minute" % (statistics.median(delays), max(delays), sum(1 for x in delays if x < 0)))


def check_kept(report, differences):
    for table, gone, new in differences:
        for row in gone:
            report.fault("%s: row gone or changed: %s" % (table, dict(row)))
        for row in new:
            report.fault("%s: row new or changed: %s" % (table, dict(row)))
    if not differences:
        print("  deadlines (but their seen mark), messages, settings, directory, institution: unchanged")


def figures(name, values, goal):
    if not values:
        print("  %-44s no alarm" % name)
        return
    print("  %-44s %3d alarms, median %6.2f s, worst %6.2f s   (goal: %s)"
          % (name, len(values), statistics.median(values), max(values), goal))


def latencies(counted, accidents):
    """Latency of each counted row: from its minute for those no accident
    held up, from the accident's end (or the minute, if later) for the others."""
    hit = {a.workstation for a in accidents if a.workstation}
    free, elsewhere, after = [], [], {a: [] for a in accidents if a.name != "mail"}
    for d, ws, mostrato in counted.values():
        due, at = due_and_shown(d, ws, mostrato, accidents)
        covering = [a for a in after if a.hits(ws) and a.began and due <= (a.ended or at) + 1 and at >= a.began - 1]
        if covering:
            a = max(covering, key=lambda a: a.ended or 0)
            after[a].append(at - max(due, a.ended or at))
        elif ws in hit:
            elsewhere.append(at - due)
        else:
            free.append(at - due)
    print("alarm latency (moment shown less its minute, or less the accident's end):")
    figures("workstations not hit by an accident", free, "median <= 1 s, worst <= 2 s")
    figures("workstations hit, away from their accident", elsewhere, "median <= 1 s, worst <= 2 s")
    for a, values in after.items():
        figures("after: " + a.label(), values, "within 10 s of its end")
