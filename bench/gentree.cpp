// sembrix-gentree: builds a synthetic host folder for benchmarks and stress
// tests. Every run with the same options builds the same bytes: the random
// choices come from a fixed-seed generator of our own, not from the
// standard library's distributions, whose output differs between libraries.
//
//   sembrix-gentree [--aircraft N] [--seed S] [--textures K] [--variants V] HOST
//       HOST/tivak.cfg and HOST/aircraft/acNNNNN/{model,texture,sound,panel}/
//       with HOST/aircraft/acNNNNN/panel/panel.cfg of about 8 KiB, and
//       HOST/aircraft/acNNNNN/aircraft.cfg: without --variants a short one
//       of one variant; with --variants V, none where V is 0, else one of
//       about 8 KiB as published ones are (V [fltsim.N] sections among the
//       flight model's sections), its variants all on the one panel.
//   sembrix-gentree --big SIZE HOST
//       HOST/tivak.cfg and one HOST/aircraft/big/panel.cfg of SIZE bytes
//       (suffix K or M for KiB or MiB), its window titles section at the top.
//   sembrix-gentree --add-ons N [--present] MACHINE
//       A Wine prefix MACHINE/prefix (drive_c beside dosdevices) with a
//       Prepar3D v5 host in drive_c/Prepar3D v5 and ten aircraft of its own, and an
//       add-ons.cfg in ProgramData of N packages C:\Addons\PkgNNNNN (TITLE,
//       ACTIVE, REQUIRED); with --present each package folder exists with an
//       add-on.xml whose SimObjects part holds one aircraft, else none does.
//
// Of the generated aircraft, one in ten already holds the window (in the
// layout that installing builds), one in 97 has no window titles section,
// one in six has LF line ends and one in 50 names its file PANEL.CFG.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr const char* kWindowTitle = "Tivak Clock";

// splitmix64: small, fast and the same on every platform.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  // A number from lo to hi, both included.
  int between(int lo, int hi) { return lo + static_cast<int>(next() % static_cast<std::uint64_t>(hi - lo + 1)); }
  template <typename T, std::size_t N>
  const T& pick(const T (&items)[N]) {
    return items[next() % N];
  }

 private:
  std::uint64_t state_;
};

const char* const kTitles[] = {
    "Main Panel",   "Radio Stack",        "GPS",       "Compass",        "Throttle Quadrant", "Overhead Panel",
    "Fuel Panel",   "Engine Instruments", "Autopilot", "Lower Pedestal", "Electrical Panel",  "Annunciators",
    "Landing View", "Mini Panel",         "Checklist", "Kneeboard",      "Weather Radar",     "Flight Director",
    "Hydraulics",   "Cabin Pressure",     "Lights",    "Trim Indicator"};
const char* const kGauges[] = {"Cessna!Airspeed",
                               "Cessna!Attitude",
                               "Cessna!Altimeter",
                               "Cessna!Turn Coordinator",
                               "Cessna!Heading",
                               "Cessna!Vertical Speed",
                               "Cessna!Clock",
                               "Cessna!Fuel Quantity",
                               "Bendix_King_Radio!Bendix-King Radio Nav-Comm 1",
                               "Bendix_King_Radio!Bendix-King Radio ADF",
                               "Cessna182s!Tachometer",
                               "Cessna182s!Manifold Pressure",
                               "Cessna182s!Oil Pressure",
                               "fs9gps!gps_500",
                               "SimIcons!Kneeboard Icon",
                               "SimIcons!ATC Icon",
                               "Magneto!Switch"};

std::string two_digits(int n) {
  char text[3] = {static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10), '\0'};
  return text;
}

// Lines, joined with the chosen line end when written.
using Lines = std::vector<std::string>;

std::string join(const Lines& lines, const char* eol) {
  std::string text;
  for (const std::string& line : lines) text.append(line).append(eol);
  return text;
}

Lines window_file_lines() {
  return {std::string("// ") + kWindowTitle, "size_mm=120,120", "position=2", "visible=0", "ident=10620",
          "gauge00=Tivak!Clock, 0,0,120,120"};
}

void window_section(Random& rng, Lines& out, int number, const char* title) {
  out.push_back("[Window" + two_digits(number) + "]");
  out.push_back(std::string("// ") + title);
  out.push_back("file=panel" + two_digits(number) + ".bmp");
  out.push_back("size_mm=" + std::to_string(rng.between(200, 1024)) + "," + std::to_string(rng.between(100, 768)));
  out.push_back("position=" + std::to_string(rng.between(0, 8)));
  out.push_back("visible=" + std::to_string(rng.between(0, 1)));
  out.push_back("ident=" + std::to_string(10000 + number * 10 + rng.between(0, 9)));
  const int gauges = rng.between(3, 9);
  for (int g = 0; g < gauges; ++g)
    out.push_back("gauge" + two_digits(g) + "=" + rng.pick(kGauges) + ", " + std::to_string(rng.between(0, 900)) + "," +
                  std::to_string(rng.between(0, 600)) + "," + std::to_string(rng.between(40, 200)) + "," +
                  std::to_string(rng.between(40, 200)));
  out.push_back("");
}

void other_sections(Random& rng, Lines& out, std::size_t target_bytes, std::size_t& bytes) {
  auto push = [&](std::string line) {
    bytes += line.size() + 2;
    out.push_back(std::move(line));
  };
  push("[Views]");
  push("VIEW_FORWARD_WINDOWS=MAIN_PANEL,GPS_PANEL");
  push("");
  push("[Default View]");
  push("X=0");
  push("Y=0");
  push("SIZE_X=8192");
  push("SIZE_Y=" + std::to_string(rng.between(3000, 6000)));
  push("");
  push("[Color]");
  push("Day=255,255,255");
  push("Night=" + std::to_string(rng.between(180, 255)) + ",64,64");
  push("Luminous=" + std::to_string(rng.between(100, 255)) + ",0,0");
  push("");
  for (int vc = 1; bytes < target_bytes; ++vc) {
    push("[Vcockpit" + two_digits(vc % 100) + "]");
    push("Background_color=0,0,0");
    push("size_mm=512,512");
    push("visible=0");
    push("pixel_size=512,512");
    push("texture=$vc" + std::to_string(vc));
    while (bytes < target_bytes) {
      push("gauge" + two_digits(static_cast<int>(out.size() % 100)) + "=" + rng.pick(kGauges) + ", " +
           std::to_string(rng.between(0, 500)) + "," + std::to_string(rng.between(0, 500)) + "," +
           std::to_string(rng.between(20, 160)) + "," + std::to_string(rng.between(20, 160)));
      if (rng.between(0, 24) == 0) break;
    }
    push("");
  }
}

// One aircraft's panel file: a comment, the window titles section near the
// top, one window section per entry, then the other sections.
Lines panel_lines(Random& rng, int index, bool with_titles, bool installed, std::size_t target_bytes) {
  Lines out;
  out.push_back("// Panel configuration, generated aircraft " + std::to_string(index));
  out.push_back("");
  const int entries = rng.between(10, 20);
  if (with_titles) {
    out.push_back("[Window Titles]");
    for (int n = 0; n < entries; ++n) out.push_back("Window" + two_digits(n) + "=" + kTitles[(n + index) % 22]);
    if (installed) out.push_back(std::string("window") + two_digits(entries) + "=" + kWindowTitle);
    out.push_back("");
  }
  out.push_back("VIEW_FORWARD_DIR=0.000, 0.000, 0.000");
  out.push_back("");
  for (int n = 0; n < entries; ++n) window_section(rng, out, n, kTitles[(n + index) % 22]);
  std::size_t bytes = 0;
  for (const std::string& line : out) bytes += line.size() + 2;
  std::size_t tail = 0;
  if (installed) {
    for (const std::string& line : window_file_lines()) tail += line.size() + 2;
    tail += 14;
  }
  other_sections(rng, out, target_bytes > tail ? target_bytes - tail : 0, bytes);
  if (installed) {
    out.push_back("");
    out.push_back("[Window" + two_digits(entries) + "]");
    for (const std::string& line : window_file_lines()) out.push_back(line);
  }
  return out;
}

void write_bytes(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::string filler(Random& rng, std::size_t size) {
  std::string bytes(size, '\0');
  for (char& byte : bytes) byte = static_cast<char>(rng.next() & 0xFF);
  return bytes;
}

void write_window_file(const fs::path& host) { write_bytes(host / "tivak.cfg", join(window_file_lines(), "\r\n")); }

// An aircraft configuration as published ones are laid out: a header, the
// variants (title, sim, model, panel, sound, texture, and the descriptive
// keys), then the flight model's sections, in all about 8 KiB.
std::string aircraft_config(Random& rng, int index, int variants) {
  Lines out = {"; Generated aircraft " + std::to_string(index), ""};
  const char* const kTextures[] = {"", "1", "blue", "red", "gold", "retro", "n172sp", "night"};
  for (int v = 0; v < variants; ++v) {
    out.push_back("[fltsim." + std::to_string(v) + "]");
    out.push_back("title=Generated " + std::to_string(index) + " Paint" + std::to_string(v));
    out.push_back("sim=generated" + std::to_string(index));
    out.push_back("model=");
    out.push_back("panel=");
    out.push_back("sound=");
    out.push_back(std::string("texture=") + kTextures[v % 8]);
    out.push_back("kb_checklists=generated_check");
    out.push_back("kb_reference=generated_ref");
    out.push_back("atc_id=N" + std::to_string(rng.between(100, 999)) + "SP");
    out.push_back("ui_manufacturer=\"Generated\"");
    out.push_back("ui_type=\"Model " + std::to_string(index) + "\"");
    out.push_back("ui_variation=\"Paint " + std::to_string(v) + "\"");
    out.push_back("description=A generated aircraft for the benchmarks, livery " + std::to_string(v) +
                  ", with a description of the length published ones have, which runs on for a while.");
    out.push_back("");
  }
  std::size_t bytes = 0;
  for (const std::string& line : out) bytes += line.size() + 2;
  for (int section = 0; bytes < 8 * 1024; ++section) {
    const std::string name = "[flight_model_" + std::to_string(section) + "]";
    out.push_back(name);
    bytes += name.size() + 2;
    for (int key = 0; key < 12; ++key) {
      std::string line = "coefficient_" + std::to_string(key) + "=" + std::to_string(rng.between(0, 99999)) + "." +
                         std::to_string(rng.between(0, 999)) + "  // (units) what it is";
      bytes += line.size() + 2;
      out.push_back(std::move(line));
    }
    out.push_back("");
    bytes += 2;
  }
  return join(out, "\r\n");
}

void build_tree(const fs::path& host, int aircraft, std::uint64_t seed, int textures, int variants) {
  Random rng(seed);
  fs::create_directories(host / "aircraft");
  write_window_file(host);
  for (int i = 0; i < aircraft; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "ac%05d", i);
    const fs::path root = host / "aircraft" / name;
    for (const char* sub : {"model", "texture", "sound", "panel"}) fs::create_directories(root / sub);
    if (variants < 0) {
      write_bytes(root / "aircraft.cfg", "[fltsim.0]\r\ntitle=Generated " + std::to_string(i) + "\r\nmodel=\r\n");
    } else if (variants > 0) {
      // From a generator of its own, so that the other files are the same
      // bytes with and without the configurations.
      Random config_rng(seed + 1 + static_cast<std::uint64_t>(i));
      write_bytes(root / "aircraft.cfg", aircraft_config(config_rng, i, variants));
    }
    write_bytes(root / "model" / "model.cfg", "[models]\r\nnormal=plane\r\n");
    write_bytes(root / "model" / "plane.mdl", filler(rng, static_cast<std::size_t>(rng.between(512, 2048))));
    for (int t = 0; t < textures; ++t) {
      char texture[32];
      std::snprintf(texture, sizeof texture, "tex%02d.bmp", t);
      write_bytes(root / "texture" / texture, filler(rng, static_cast<std::size_t>(rng.between(32, 256))));
    }
    write_bytes(root / "sound" / "sound.cfg", "[fltsim]\r\nversion=2\r\n");
    write_bytes(root / "panel" / "panel01.bmp", filler(rng, static_cast<std::size_t>(rng.between(256, 1024))));

    const bool with_titles = i % 97 != 96;
    const bool installed = with_titles && i % 10 == 3;
    const bool lf_only = i % 6 == 5;
    const bool upper_name = i % 50 == 17;
    const std::size_t size = static_cast<std::size_t>(rng.between(7 * 1024, 9 * 1024));
    write_bytes(root / "panel" / (upper_name ? "PANEL.CFG" : "panel.cfg"),
                join(panel_lines(rng, i, with_titles, installed, size), lf_only ? "\n" : "\r\n"));
  }
}

// One big panel file: titles section at the top, then window sections and
// other sections up to the size. Written in pieces, never held whole.
void build_big(const fs::path& host, std::uint64_t size, std::uint64_t seed) {
  Random rng(seed);
  const fs::path folder = host / "aircraft" / "big";
  fs::create_directories(folder);
  write_window_file(host);
  std::ofstream out(folder / "panel.cfg", std::ios::binary | std::ios::trunc);
  std::uint64_t written = 0;
  auto emit = [&](const Lines& lines) {
    const std::string text = join(lines, "\r\n");
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    written += text.size();
  };
  Lines head = panel_lines(rng, 0, true, false, 0);
  emit(head);
  int vc = 0;
  while (written < size) {
    Lines section;
    section.push_back("[Vcockpit" + two_digits(++vc % 100) + "]");
    for (int g = 0; g < 200 && written < size; ++g) {
      std::string line = "gauge" + two_digits(g % 100) + "=" + rng.pick(kGauges) + ", " +
                         std::to_string(rng.between(0, 500)) + "," + std::to_string(rng.between(0, 500));
      if (written + line.size() + 2 > size) line.resize(size - written > 2 ? size - written - 2 : 0);
      written += line.size() + 2;
      const std::string text = line + "\r\n";
      out.write(text.data(), static_cast<std::streamsize>(text.size()));
    }
  }
  if (!out) throw std::runtime_error("cannot write the big panel file");
}

// A Prepar3D host in a Wine prefix whose add-ons.cfg lists `packages`
// packages, each folder there or not.
void build_add_ons(const fs::path& machine, int packages, bool present, std::uint64_t seed) {
  const fs::path prefix = machine / "prefix", c = prefix / "drive_c", host = c / "Prepar3D v5";
  fs::create_directories(prefix / "dosdevices");
  fs::create_directory_symlink("../drive_c", prefix / "dosdevices" / "c:");
  fs::create_directories(c / "users" / "pilot" / "Documents");
  fs::create_directories(c / "users" / "pilot" / "AppData" / "Roaming");
  build_tree(host, 10, seed, 0, -1);
  write_bytes(host / "Prepar3D.exe", "");
  std::string config;
  for (int i = 0; i < packages; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "Pkg%05d", i);
    config += "[Package." + std::to_string(i) + "]\r\nPATH=C:\\Addons\\" + name + "\r\nTITLE=" + name +
              "\r\nACTIVE=true\r\nREQUIRED=false\r\n\r\n";
    if (!present) continue;
    const fs::path package = c / "Addons" / name;
    fs::create_directories(package / "SimObjects" / "plane" / "panel");
    write_bytes(package / "add-on.xml",
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<SimBase.Document Type=\"AddOnXml\" version=\"4,0\">\r\n"
                "  <AddOn.Name>" +
                    std::string(name) +
                    "</AddOn.Name>\r\n"
                    "  <AddOn.Component><Category>SimObjects</Category><Path>SimObjects</Path></AddOn.Component>\r\n"
                    "</SimBase.Document>\r\n");
    write_bytes(package / "SimObjects" / "plane" / "panel" / "panel.cfg",
                "[Window Titles]\r\nWindow00=Main Panel\r\n\r\n[Window00]\r\nfile=main.bmp\r\n");
  }
  fs::create_directories(c / "ProgramData" / "Lockheed Martin" / "Prepar3D v5");
  write_bytes(c / "ProgramData" / "Lockheed Martin" / "Prepar3D v5" / "add-ons.cfg", config);
}

std::uint64_t parse_size(const std::string& text) {
  char* end = nullptr;
  std::uint64_t value = std::strtoull(text.c_str(), &end, 10);
  if (*end == 'K' || *end == 'k') value *= 1024;
  else if (*end == 'M' || *end == 'm') value *= 1024 * 1024;
  return value;
}

int usage() {
  std::cerr << "usage: sembrix-gentree [--aircraft N] [--seed S] [--textures K] [--variants V] HOST\n"
               "       sembrix-gentree --big SIZE[K|M] HOST\n"
               "       sembrix-gentree --add-ons N [--present] MACHINE\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  int aircraft = 10000;
  int textures = 40;
  std::uint64_t seed = 20240601;
  std::uint64_t big = 0;
  int variants = -1;  // the short configuration of one variant
  int add_ons = -1;
  bool present = false;
  std::string host;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--aircraft" && has_value) aircraft = std::atoi(argv[++i]);
    else if (arg == "--seed" && has_value) seed = std::strtoull(argv[++i], nullptr, 10);
    else if (arg == "--textures" && has_value) textures = std::atoi(argv[++i]);
    else if (arg == "--big" && has_value) big = parse_size(argv[++i]);
    else if (arg == "--variants" && has_value) variants = std::atoi(argv[++i]);
    else if (arg == "--add-ons" && has_value) add_ons = std::atoi(argv[++i]);
    else if (arg == "--present") present = true;
    else if (!arg.empty() && arg[0] != '-' && host.empty()) host = arg;
    else return usage();
  }
  if (host.empty() || aircraft < 0 || textures < 0 || (variants < 0 && variants != -1)) return usage();
  try {
    if (add_ons >= 0) build_add_ons(host, add_ons, present, seed);
    else if (big > 0) build_big(host, big, seed);
    else build_tree(host, aircraft, seed, textures, variants);
  } catch (const std::exception& error) {
    std::cerr << "sembrix-gentree: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
