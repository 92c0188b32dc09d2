"""The office's rows and the day's deadlines: one a minute for every
workstation and one for everyone (`tutti`), every other one with a mail
address of its own, so that each mail received names its deadline."""

import time

from .firebird import quoted

EVERYONE = "tutti"
NOBODY = "10.77.0.250"      # messages for a workstation that is not there stay


def minute_text(moment):
    t = time.localtime(moment)
    return time.strftime("%Y-%m-%d", t), time.strftime("%H.%M", t)


class Deadline:
    def __init__(self, minute, moment, pc, label, mail):
        self.minute, self.moment, self.pc, self.label, self.mail = minute, moment, pc, label, mail
        self.date, self.time = minute_text(moment)
        self.text = "Giornata di prova, minuto %d, per %s" % (minute, label)

    def is_for(self, address):
        return self.pc in (EVERYONE, address)


def deadlines(start, minutes, workstations):
    out = []
    targets = [(ws.address, ws.name) for ws in workstations] + [(EVERYONE, EVERYONE)]
    for minute in range(minutes):
        for j, (pc, label) in enumerate(targets):
            mail = "m%02d.%s@scuola.example" % (minute, label) if (minute + j) % 2 == 0 else None
            out.append(Deadline(minute, start + 60 * minute, pc, label, mail))
    return out


def office_statements(workstations, mail_address, mail_port, user, password):
    statements = [
        "UPDATE parametri SET smtp=%s, porta_smtp='%d', user_name=%s, pw=%s, mail_mitt='segreteria@scuola.example', "
        "nome_mitt='Segreteria', invio_in_chiaro='S'" % (quoted(mail_address), mail_port, quoted(user),
                                                         quoted(password)),
        "UPDATE ente SET denom='Istituto Comprensivo di Prova', comune='Velmora', mail='ente@scuola.example', "
        "anno_scol='2026/2027'",
        "INSERT INTO client (utente, pc) VALUES ('Archivio', %s)" % quoted(NOBODY),
    ]
    for ws in workstations:
        statements.append("INSERT INTO client (utente, pc) VALUES (%s, %s)" % (quoted("Utente " + ws.name),
                                                                               quoted(ws.address)))
    for n in range(3):
        statements.append("INSERT INTO messaggi (pc, messaggio, utente) VALUES (%s, %s, 'Archivio')"
                          % (quoted(NOBODY), quoted("Messaggio %d per l'archivio" % (n + 1))))
    return statements


def deadline_statements(rows):
    return ["INSERT INTO scadenze (data, ora, scadenza, mail, pc) VALUES ('%s', '%s', %s, %s, %s)"
            % (d.date, d.time, quoted(d.text), quoted(d.mail), quoted(d.pc)) for d in rows]
