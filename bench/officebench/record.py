"""What the database says after the day: the deadlines' keys, the rows of
`avvisi` and `invii_mail`, and the rows an accident must leave as they were."""

import time

# Compared before and after the day; of the deadlines, all but the mark of
# those seen, which the office's answers may set.
KEPT = {"scadenze": {"letto"}, "messaggi": set(), "parametri": set(), "client": set(), "ente": set()}


def moment(text):
    """Seconds since the epoch of a Firebird timestamp of the local clock."""
    whole, _, fraction = text.partition(".")
    seconds = time.mktime(time.strptime(whole, "%Y-%m-%d %H:%M:%S"))
    return seconds + (float("0." + fraction) if fraction else 0.0)


def columns(db, table):
    rows = db.rows("select trim(rdb$field_name) as name from rdb$relation_fields where rdb$relation_name = '%s' "
                   "order by rdb$field_position" % table.upper())
    return [r["name"].lower() for r in rows if r["name"].lower() not in KEPT[table]]


def snapshot(db):
    """Every row of the kept tables, as sorted tuples, by table."""
    out = {}
    for table in KEPT:
        names = columns(db, table)
        rows = db.rows("select %s from %s" % (", ".join(names), table))
        out[table] = sorted(tuple((n, r.get(n)) for n in names) for r in rows)
    return out


def changes(before, after):
    """(table, rows gone, rows new) for each table that changed."""
    out = []
    for table in before:
        gone = [r for r in before[table] if r not in after.get(table, [])]
        new = [r for r in after.get(table, []) if r not in before[table]]
        if gone or new:
            out.append((table, gone, new))
    return out


def deadline_ids(db):
    """The id of each deadline, by (date, time, pc)."""
    return {(r["data"], r["ora"], r["pc"]): int(r["id"]) for r in db.rows("select id, data, ora, pc from scadenze")}


def shown(db):
    """The rows of `avvisi`: (id_scadenza, pc, modo, moment shown by that workstation's clock)."""
    rows = db.rows("select id_scadenza, trim(pc) as pc, modo, cast(mostrato as varchar(30)) as mostrato from avvisi")
    return [(int(r["id_scadenza"]), r["pc"], r["modo"], moment(r["mostrato"])) for r in rows]


def mail_rows(db):
    return db.rows("select id_scadenza, mail, stato, message_id, pc_invio from invii_mail")


def keep_rows(path, rows):
    """The rows of `avvisi` beside the office's logs, for --keep."""
    with open(path, "w") as f:
        for id_, pc, modo, mostrato in sorted(rows, key=lambda r: r[3]):
            f.write("%d\t%s\t%s\t%s\n" % (id_, pc, modo, time.strftime("%H:%M:%S", time.localtime(mostrato))
                                             + ("%.3f" % (mostrato % 1))[1:]))
