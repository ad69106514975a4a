#!/usr/bin/python3
"""The mail job as a user would script it instead: python_mail_baseline.py BOOK JOB PORT SENDER.

Reads the job's rows, its text and the book's field names from the book (SQLite), merges each
address's field values into the text ({{field name}} replaced by plain str.replace), builds the message
with the email package, sends every message over one SMTP connection to 127.0.0.1:PORT and records each
sent row in the book (STATUS '0', one commit per message), with the durability the program's own
connection has (WAL, synchronous=FULL). Debian's python3, standard library only.
"""
import smtplib
import sqlite3
import sys
import time
from email.message import EmailMessage
from email.policy import SMTP


def main(book, job, port, sender):
    db = sqlite3.connect(book)
    # As the program opens a book: each commit is synced before the next mail.
    db.execute("PRAGMA journal_mode=WAL")
    db.execute("PRAGMA synchronous=FULL")
    subject, text = db.execute(
        "SELECT B.SUBJECT, C.TEXT_CONTENT FROM SENDBOX B JOIN CONTENT C ON C.CONTENT_NO = B.CONTENT_NO "
        "WHERE B.SENDBOX_NO = ?", (job,)).fetchone()
    fields = [(row[0], "{{" + row[1] + "}}") for row in db.execute("SELECT FIELD_ID, FIELD_NAME FROM FIELD")]
    # Field ids come from the book's own FIELD table, never from outside input.
    columns = ", ".join("A." + field for field, _ in fields)
    rows = db.execute(
        f"SELECT L.ADDRESS_NO, L.TO_ADDRESS, {columns} FROM SENDLOG L JOIN ADDRESS A ON A.ADDRESS_NO = L.ADDRESS_NO "
        "WHERE L.SENDBOX_NO = ? AND L.STATUS <> '0' ORDER BY L.ADDRESS_NO", (job,)).fetchall()
    sent = 0
    with smtplib.SMTP("127.0.0.1", port, timeout=30) as smtp:
        for number, to, *values in rows:
            body = text
            for (_, keyword), value in zip(fields, values):
                body = body.replace(keyword, "" if value is None else str(value))
            message = EmailMessage(policy=SMTP)
            message["From"] = sender
            message["To"] = to
            message["Subject"] = subject
            message.set_content(body, charset="iso-2022-jp")
            smtp.send_message(message, sender, [to])
            db.execute("UPDATE SENDLOG SET STATUS = '0', SEND_DATE = ? WHERE SENDBOX_NO = ? AND ADDRESS_NO = ?",
                       (time.strftime("%Y/%m/%d %H:%M:%S"), job, number))
            db.commit()
            sent += 1
    db.close()
    return 0 if sent == len(rows) else 1


if __name__ == "__main__":
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]))
