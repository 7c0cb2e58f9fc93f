"""File names as open() takes them."""

import os


def file_name(path):
    """The name as bytes for the system and as UTF-8 text for messages
    (bytes that are not UTF-8 shown as escapes): from a str,
    bytes or os.PathLike, through os.fsencode, so a name that is not UTF-8
    works either way. An embedded NUL raises ValueError, as open() does."""
    name = os.fsencode(path)
    if b"\0" in name:
        raise ValueError("embedded null byte in the file name")
    return name, name.decode("utf-8", "backslashreplace")
