#include "tests/support/corpus.h"

#include <filesystem>
#include <system_error>

#include "tests/support/temp_dir.h"
#include "tests/support/utf8_path.h"

namespace sembrix::testing {

namespace fs = std::filesystem;

std::string corpus_dir() { return SEMBRIX_CORPUS_DIR; }

std::string corpus_missing() {
  const std::string dir = corpus_dir();
  if (dir.empty()) return "no real panel files: configure with -DSEMBRIX_CORPUS_DIR=FOLDER to run this test";
  std::error_code ignored;
  if (!fs::is_regular_file(to_path(dir + "/real-a.cfg"), ignored))
    return "no real panel files in SEMBRIX_CORPUS_DIR " + dir + ": point it at the folder that holds them";
  return "";
}

std::string corpus_file(std::string_view name) { return read_file(corpus_dir() + "/" + std::string(name)); }

std::string fixture_dir() { return SEMBRIX_FIXTURE_DIR; }

std::string demo_dir() { return SEMBRIX_DEMO_DIR; }

std::string fixture_file(std::string_view relative) { return read_file(fixture_dir() + "/" + std::string(relative)); }

}  // namespace sembrix::testing
