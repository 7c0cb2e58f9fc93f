#!/usr/bin/env python3
"""Leaving the page keeps an unsaved recording, in headless Chromium.

A recording is started in the page (the title's click, NOBODY created,
LOGGER, the tape's RUN) and the page left for another without a SAVE; back
on the page, the start directory in the browser's storage holds the
recovery file NOBODY/AUTO1.KDZ with the samples. Leaving a page that
recorded nothing keeps nothing. Uses browser_test.py's server and Chromium.

  page_close_test.py --page build-web/site
"""

import argparse
import os
import shutil
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browser_test as bt  # noqa: E402


def leave(browser):
    browser.call("Page.navigate", session=True, url="about:blank")
    browser.until("location.href === 'about:blank'", 20, "the other page")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--page", required=True)
    parser.add_argument("--chromium", default=shutil.which("chromium") or "/usr/bin/chromium")
    args = parser.parse_args()
    server, url = bt.serve(args.page)
    origin = url.rsplit("/", 1)[0]
    browser = bt.Browser(args.chromium)
    try:
        browser.call("Storage.clearDataForOrigin", session=True, origin=origin,
                     storageTypes="indexeddb")
        # Nothing recorded: nothing kept.
        browser.load(url + "?pass-rate=250")
        leave(browser)
        browser.load(url + "?pass-rate=250&back")
        if browser.evaluate("korvidaz.files()"):
            raise bt.Failure("a page that recorded nothing left %r" % browser.evaluate("korvidaz.files()"))
        page = bt.Page(browser)
        page.wait(20)
        page.click(320, 300)  # the title
        page.wait(3)
        page.key("enter")  # the project name: NOBODY
        page.wait(4)
        page.click(289, 259)  # create the directory
        page.wait(4)
        page.click(436, 18)  # LOGGER
        page.wait(4)
        page.click(60, 412)  # the tape's RUN
        page.wait(400, 60)
        leave(browser)
        browser.load(url + "?again")
        files = {f["path"]: f["size"] for f in browser.evaluate("korvidaz.files()")}
        if files != {"NOBODY/AUTO1.KDZ": 48045}:
            raise bt.Failure("after leaving a recording the storage holds %r" % files)
        data = bytes(browser.evaluate("Array.from(korvidaz.read('NOBODY/AUTO1.KDZ'))"))
        level = [struct.unpack_from("<h", data, 45 + 6000 + 2 * k)[0] for k in range(3000)]
        recorded = sum(1 for v in level if v != 0)
        if level[0] != 3 or recorded < 100:
            raise bt.Failure("the recovery file holds %d level samples, the first %d"
                             % (recorded, level[0]))
        print("page closed: the recording of %d samples is kept in NOBODY/AUTO1.KDZ" % recorded)
    except bt.Failure as failure:
        print("page close test FAILED: %s" % failure)
        return 1
    finally:
        browser.close()
        server.shutdown()
    return 0


if __name__ == "__main__":
    sys.exit(main())
