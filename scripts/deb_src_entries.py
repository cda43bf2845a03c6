#!/usr/bin/python3
"""Prints deb-src entries (deb822 format) for this release's deb entries in the machine's
own apt sources: the same URIs, suites and components. Prints nothing when the machine has
deb-src entries for this release already."""

import glob
import re


def release():
    with open("/etc/os-release") as f:
        for line in f:
            if line.startswith("VERSION_CODENAME="):
                return line.split("=", 1)[1].strip().strip('"')
    raise SystemExit("no VERSION_CODENAME in /etc/os-release")


def ours(suite, codename):
    return suite == codename or suite.startswith(codename + "-")


def stanzas(path):
    """The stanzas of a deb822 .sources file, as dicts of field to value."""
    with open(path) as f:
        text = f.read()
    for block in re.split(r"\n\s*\n", text):
        fields, key = {}, None
        for line in block.splitlines():
            if line.startswith("#") or not line.strip():
                continue
            if line[0] in " \t" and key:
                fields[key] += "\n" + line
                continue
            key, _, value = line.partition(":")
            key = key.strip().lower()
            fields[key] = value.strip()
        if fields:
            yield fields


def one_line_entries(path):
    """(type, options, uri, suite, components) of each entry of a one-line .list file."""
    with open(path) as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            options = ""
            m = re.match(r"(\S+)\s+(\[[^\]]*\]\s+)?(\S+)\s+(\S+)\s*(.*)", line)
            if m:
                kind, options, uri, suite, comps = m.groups()
                yield kind, (options or "").strip(), uri, suite, comps.split()


def main():
    codename = release()
    have_src, wanted = False, []
    for path in sorted(glob.glob("/etc/apt/sources.list.d/*.sources")):
        for s in stanzas(path):
            if s.get("enabled", "yes").lower() == "no":
                continue
            types = s.get("types", "").split()
            suites = [x for x in s.get("suites", "").split() if ours(x, codename)]
            if not suites:
                continue
            if "deb-src" in types:
                have_src = True
            if "deb" in types:
                entry = ["Types: deb-src", "URIs: " + s.get("uris", ""),
                         "Suites: " + " ".join(suites),
                         "Components: " + s.get("components", "")]
                if "signed-by" in s:
                    entry.append("Signed-By: " + s["signed-by"])
                wanted.append("\n".join(entry))
    for path in ["/etc/apt/sources.list"] + sorted(glob.glob("/etc/apt/sources.list.d/*.list")):
        try:
            entries = list(one_line_entries(path))
        except FileNotFoundError:
            continue
        for kind, options, uri, suite, comps in entries:
            if not ours(suite, codename):
                continue
            if kind == "deb-src":
                have_src = True
            elif kind == "deb":
                entry = ["Types: deb-src", "URIs: " + uri, "Suites: " + suite,
                         "Components: " + " ".join(comps)]
                signed = re.search(r"signed-by=(\S+?)\]?(\s|$)", options)
                if signed:
                    entry.append("Signed-By: " + signed.group(1))
                wanted.append("\n".join(entry))
    if not have_src:
        print("\n\n".join(wanted))


if __name__ == "__main__":
    main()
