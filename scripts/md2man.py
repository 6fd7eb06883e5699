#!/usr/bin/env python3
"""Turns the Markdown of docs/*.md manuals into man(7) pages.

Only what the manuals use: a "% NAME(SECTION) SOURCE | MANUAL" title line,
# and ## headings, paragraphs, **bold**, *italic*, `code` (shown bold),
fenced code blocks, "- " lists, and definition lists (a term line followed
by lines that start with ": ").
"""
import re
import sys


def escape(text):
    text = text.replace("\\", "\\e").replace("-", "\\-")
    return text


def inline(text):
    out = []
    pos = 0
    # `code`, **bold**, *italic*, in one pass so their contents stay literal.
    for m in re.finditer(r"`([^`]+)`|\*\*([^*]+)\*\*|\*([^*\s][^*]*)\*", text):
        out.append(escape(text[pos:m.start()]))
        if m.group(1) is not None:
            out.append("\\fB" + escape(m.group(1)) + "\\fR")
        elif m.group(2) is not None:
            out.append("\\fB" + escape(m.group(2)) + "\\fR")
        else:
            out.append("\\fI" + escape(m.group(3)) + "\\fR")
        pos = m.end()
    out.append(escape(text[pos:]))
    return "".join(out)


def line_start(text):
    # roff takes a leading dot or quote as a request.
    return "\\&" + text if text[:1] in (".", "'") else text


def convert(lines):
    out = []
    para = []
    i = 0

    def flush():
        if para:
            out.append(".PP")
            out.append(line_start(inline(" ".join(para))))
            para.clear()

    while i < len(lines):
        line = lines[i].rstrip("\n")
        if line.startswith("% "):
            m = re.match(r"% (\S+)\((\w+)\)\s*(.*?)\s*\|\s*(.*)", line)
            if not m:
                raise SystemExit("bad title line: " + line)
            out.append('.TH "%s" "%s" "" "%s" "%s"' % m.groups())
        elif line.startswith("```"):
            flush()
            out.append(".PP")
            out.append(".RS 4")
            out.append(".nf")
            i += 1
            while i < len(lines) and not lines[i].startswith("```"):
                out.append(line_start(escape(lines[i].rstrip("\n"))))
                i += 1
            out.append(".fi")
            out.append(".RE")
        elif line.startswith("## "):
            flush()
            out.append('.SS "%s"' % inline(line[3:]))
        elif line.startswith("# "):
            flush()
            out.append('.SH "%s"' % inline(line[2:].upper()))
        elif line.startswith("- "):
            flush()
            item = [line[2:]]
            while i + 1 < len(lines) and lines[i + 1].startswith("  ") and lines[i + 1].strip():
                i += 1
                item.append(lines[i].strip())
            out.append(".IP \\(bu 2")
            out.append(line_start(inline(" ".join(item))))
        elif line.strip() and i + 1 < len(lines) and lines[i + 1].startswith(": "):
            flush()
            out.append(".TP")
            out.append(line_start(inline(line.strip())))
            body = []
            while i + 1 < len(lines) and (lines[i + 1].startswith(": ") or lines[i + 1].startswith("  ")) \
                    and lines[i + 1].strip():
                i += 1
                body.append(lines[i][2:].strip())
            out.append(line_start(inline(" ".join(body))))
        elif not line.strip():
            flush()
        else:
            para.append(line.strip())
        i += 1
    flush()
    return "\n".join(out) + "\n"


def main():
    if len(sys.argv) != 3:
        raise SystemExit("usage: md2man.py IN.md OUT.1")
    with open(sys.argv[1], encoding="utf-8") as f:
        text = convert(f.readlines())
    with open(sys.argv[2], "w", encoding="utf-8") as f:
        f.write(text)


if __name__ == "__main__":
    main()
