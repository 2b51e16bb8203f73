// The text a control holds as the program gave it, beside what its widget
// shows: the widget shows the text converted to the system's characters,
// and the control answers with the program's own bytes.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "platform/toolkit/toolkit.h"

namespace sembrix::toolkit {

// The entries of a list box, byte for byte as the program gave them.
class ListEntries {
 public:
  int count() const { return static_cast<int>(entries_.size()); }
  bool empty() const { return entries_.empty(); }
  // Throws ListIndexError for an index outside 0 .. count() - 1.
  void check(int index) const {
    if (index < 0 || index >= count()) throw ListIndexError();
  }
  const std::string& at(int index) const {
    check(index);
    return entries_[static_cast<std::size_t>(index)];
  }
  void set(int index, const std::string& text) {
    check(index);
    entries_[static_cast<std::size_t>(index)] = text;
  }
  void append(const std::string& text) { entries_.push_back(text); }
  void clear() { entries_.clear(); }

 private:
  std::vector<std::string> entries_;
};

// The text of an edit box: the bytes the program set, for as long as the
// box shows them as it showed them then, so that a text that is not valid
// UTF-8 survives the round trip; once the user changes it, what the box
// shows. `Shown` is the system's string type.
template <class Shown>
class SetText {
 public:
  void set(std::string bytes, Shown shown) {
    bytes_ = std::move(bytes);
    shown_ = std::move(shown);
  }
  const Shown& shown() const { return shown_; }
  // The text of the box that shows `now`; `to_utf8` converts what it shows.
  template <class ToUtf8>
  std::string text(const Shown& now, const ToUtf8& to_utf8) const {
    return now == shown_ ? bytes_ : to_utf8(now);
  }

 private:
  std::string bytes_;
  Shown shown_{};
};

}  // namespace sembrix::toolkit
