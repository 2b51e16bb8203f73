# Makes a manual page from its template and sections of the README, so that
# the manual says what the README says.
#   awk -v readme=README.md -v version=0.1.0 -f man_from_readme.awk PAGE.1.in > PAGE.1
# In the template, @VERSION@ is the version, and a line "@README Heading@"
# stands for the README's section "## Heading" (up to the next "## "),
# turned into roff: "### " headings, paragraphs, "- " lists with their
# indented continuation lines, code blocks indented by four blanks, `code`
# and **bold** (both shown bold). Fails when a section is missing.

# Roff's special characters in running text: the backslash, and (in
# line_out) a dot or quote at the start of a line. A "-" that starts a word
# is an option's or a minus sign, "\-" in roff; within code every "-" is.
function escape(text, in_code,    out, i, c, prev) {
  gsub(/\\/, "\\e", text)
  out = ""; prev = " "
  for (i = 1; i <= length(text); i++) {
    c = substr(text, i, 1)
    if (c == "-" && (in_code || prev ~ /[ (\[|\/-]/)) out = out "\\-"
    else out = out c
    prev = c
  }
  return out
}
# `code` and **bold** shown bold; a link [text](address) shown as its text.
function inline(text,    out, at, close_at) {
  while (match(text, /\[[^]]*\]\([^)]*\)/)) {
    link = substr(text, RSTART + 1, RLENGTH - 1)
    sub(/\]\(.*$/, "", link)
    text = substr(text, 1, RSTART - 1) link substr(text, RSTART + RLENGTH)
  }
  out = ""
  while ((at = index(text, "`")) > 0 && (close_at = index(substr(text, at + 1), "`")) > 0) {
    out = out bold(escape(substr(text, 1, at - 1), 0)) "\\fB" escape(substr(text, at + 1, close_at - 1), 1) "\\fR"
    text = substr(text, at + close_at + 1)
  }
  return out bold(escape(text, 0))
}
function bold(text) {
  while (match(text, /\*\*[^*]+\*\*/))
    text = substr(text, 1, RSTART - 1) "\\fB" substr(text, RSTART + 2, RLENGTH - 4) "\\fR" substr(text, RSTART + RLENGTH)
  return text
}
function line_out(text) {
  if (text ~ /^[.']/) text = "\\&" text
  print text
}
function code_line(text) { line_out(escape(text, 1)) }

function section(heading,    line, found, state, blank, body) {
  found = 0; state = ""; blank = 1
  while ((getline line < readme) > 0) {
    if (!found) {
      if (line == "## " heading) found = 1
      continue
    }
    if (line ~ /^## /) break
    if (line ~ /^[ \t]*$/) { blank = 1; continue }
    if (line ~ /^### /) {
      if (state == "code") { print ".fi"; print ".RE" }
      print ".SS " inline(substr(line, 5)); state = ""; blank = 1; continue
    }
    if (line ~ /^    / && (state == "code" || (blank && state != "item"))) {
      if (state != "code") { print ".PP"; print ".RS 4"; print ".nf" }
      state = "code"; blank = 0
      code_line(substr(line, 5)); continue
    }
    if (state == "code") { print ".fi"; print ".RE"; state = "" }
    if (line ~ /^- /) {
      print ".IP \\(bu 2"; line_out(inline(substr(line, 3))); state = "item"; blank = 0; continue
    }
    if (state == "item" && line ~ /^  [^ ]/ && !blank) {
      line_out(inline(substr(line, 3))); continue
    }
    if (blank) { print ".PP"; state = "" }
    sub(/^ +/, "", line)
    line_out(inline(line)); blank = 0
  }
  if (state == "code") { print ".fi"; print ".RE" }
  close(readme)
  if (!found) {
    print "man_from_readme: the README has no section \"## " heading "\"" > "/dev/stderr"
    failed = 1
  }
}

/^@README .*@$/ {
  heading = substr($0, 9, length($0) - 9)
  section(heading)
  next
}
{ gsub(/@VERSION@/, version); print }
END { if (failed) exit 1 }
