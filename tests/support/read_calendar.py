"""Reads calendar events back with a parser of its own, not the program's.

    read_calendar.py FILE.ics   the events of a calendar file
    read_calendar.py FILE.eml   a mail: its parts (Python's email package),
                                and the events of its text/calendar part

Prints one JSON object: "method", "events" (each with uid, summary, start as
ISO text with its UTC offset, tzid, all_day, end, alarms as their trigger in
seconds and their action, sequence, status, description, dtstamp and
last_modified as ISO text in UTC, organizer and its CN) and, for a mail,
"parts" (content type, the method parameter, and the text of each text
part). Debian's python3-icalendar.
"""

import datetime
import email
import json
import sys
from email import policy

import icalendar


def moment(component, name):
    if component.get(name) is None:
        return None
    return component.decoded(name).astimezone(datetime.timezone.utc).isoformat()


def event_of(component):
    start = component.decoded("dtstart")
    tzid = component.get("dtstart").params.get("TZID")
    all_day = not hasattr(start, "hour")
    end = component.get("dtend")
    alarms = []
    for alarm in component.walk("VALARM"):
        trigger = alarm.decoded("trigger")
        alarms.append({"seconds": int(trigger.total_seconds()), "action": str(alarm.get("action"))})
    organizer = component.get("organizer")
    return {
        "sequence": int(component.get("sequence", -1)),
        "status": str(component.get("status")) if component.get("status") is not None else None,
        "description": str(component.get("description")) if component.get("description") is not None else None,
        "dtstamp": moment(component, "dtstamp"),
        "last_modified": moment(component, "last-modified"),
        "organizer": str(organizer) if organizer is not None else None,
        "organizer_cn": str(organizer.params.get("CN")) if organizer is not None else None,
        "uid": str(component.get("uid")),
        "summary": str(component.get("summary")),
        "start": start.isoformat(),
        "tzid": tzid,
        "all_day": all_day,
        "end": component.decoded("dtend").isoformat() if end is not None else None,
        "alarms": alarms,
    }


def calendar_of(data):
    calendar = icalendar.Calendar.from_ical(data)
    method = calendar.get("method")
    return {
        "method": str(method) if method is not None else None,
        "events": [event_of(c) for c in calendar.walk("VEVENT")],
        "timezones": [str(c.get("tzid")) for c in calendar.walk("VTIMEZONE")],
    }


def main():
    path = sys.argv[1]
    with open(path, "rb") as f:
        data = f.read()
    if not path.endswith(".eml"):
        print(json.dumps(calendar_of(data), ensure_ascii=False))
        return
    message = email.message_from_bytes(data, policy=policy.default)
    parts = []
    result = {"method": None, "events": [], "timezones": [], "parts": parts}
    for part in message.walk():
        if part.is_multipart():
            continue
        kind = part.get_content_type()
        entry = {"type": kind, "method": part.get_param("method"), "filename": part.get_filename()}
        if kind == "text/plain":
            entry["text"] = part.get_content()
        parts.append(entry)
        if kind == "text/calendar":
            result.update(calendar_of(part.get_payload(decode=True)))
    result["multipart"] = message.get_content_type()
    print(json.dumps(result, ensure_ascii=False))


if __name__ == "__main__":
    main()
