#!/usr/bin/env bash
# changelog_test.sh CHANGELOG_SH: the Debian changelog made from a small
# CHANGELOG.md parses, holds each release newest first with its items and
# its date, leaves "Unreleased" out, and is refused when the newest release
# is not the package's version or lists nothing.
set -euo pipefail
changelog_sh=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "changelog_test: $*" >&2; exit 1; }
maintainer="Sembrix maintainers <maintainers@sembrix.invalid>"

cat >"$work/CHANGELOG.md" <<'MD'
# Changelog

Some words before the first release.

## Unreleased

- Not released yet.

## 0.2.0 (2027-03-01)

- A new thing, described on
  two lines.
- Another thing.

## 0.1.0 (2026-12-24)

- The first release.
MD
bash "$changelog_sh" "$work/CHANGELOG.md" 0.2.0 1 "$maintainer" "$work/changelog"
[ "$(dpkg-parsechangelog -l "$work/changelog" -S Version)" = 0.2.0-1 ] || fail "the newest entry is not 0.2.0-1"
[ "$(dpkg-parsechangelog -l "$work/changelog" --format rfc822 --all | sed -n 's/^Version: //p' | paste -sd' ')" \
    = "0.2.0-1 0.1.0-1" ] ||
  fail "the entries are not 0.2.0-1 then 0.1.0-1"
[ "$(dpkg-parsechangelog -l "$work/changelog" -S Date)" = "Mon, 01 Mar 2027 12:00:00 +0000" ] ||
  fail "the date of 0.2.0 is $(dpkg-parsechangelog -l "$work/changelog" -S Date)"
changes=$(dpkg-parsechangelog -l "$work/changelog" -S Changes)
grep -q "^  \* A new thing, described on$" <<<"$changes" && grep -q "^    two lines\.$" <<<"$changes" &&
  grep -q "^  \* Another thing\.$" <<<"$changes" || fail "the items of 0.2.0 are not as written: $changes"
! grep -q "Not released\|Some words" "$work/changelog" || fail "text outside the releases went in"

# Refused: a version that is not the newest release, a release without items.
if bash "$changelog_sh" "$work/CHANGELOG.md" 0.3.0 1 "$maintainer" "$work/other" 2>/dev/null; then
  fail "a changelog whose newest release is 0.2.0 was made for 0.3.0"
fi
printf '## 0.4.0 (2027-05-01)\n\nNo items.\n' >"$work/empty.md"
if bash "$changelog_sh" "$work/empty.md" 0.4.0 1 "$maintainer" "$work/other" 2>/dev/null; then
  fail "a release that lists nothing was made"
fi
echo "the Debian changelog is made as it should be"
