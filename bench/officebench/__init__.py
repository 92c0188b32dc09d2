"""The pieces of bench/office: an office of workstations in network
namespaces on one Firebird server and one SMTP server, its day of deadlines
and accidents, and the verdict read from the database and the mails."""
