"""The system's browser, for the tests of the mail sign-in: opens the address
it is given and follows the provider's redirect back to the program, as a
user's browser does once the user has signed in. Prints the HTTP status and
the page it ends on. No proxy: everything is on loopback.
"""

import sys
import urllib.error
import urllib.request


def main():
    opener = urllib.request.build_opener(urllib.request.ProxyHandler({}))
    try:
        with opener.open(sys.argv[1], timeout=30) as answer:
            status, page = answer.status, answer.read()
    except urllib.error.HTTPError as refusal:
        status, page = refusal.code, refusal.read()
    except OSError as failure:
        status, page = 0, str(failure).encode("utf-8")
    print(status)
    print(page.decode("utf-8", "replace"), flush=True)


if __name__ == "__main__":
    main()
