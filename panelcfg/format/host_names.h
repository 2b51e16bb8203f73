// Every name a host keeps its executable, its settings and its add-ons
// under, in one place, as the host writes them (they are found in any
// case). The folders that depend on Prepar3D's version are made here too.
#pragma once

#include <string>

namespace sembrix::panelcfg {

inline constexpr const char* kFs9Executable = "fs9.exe";
inline constexpr const char* kFsxExecutable = "fsx.exe";
inline constexpr const char* kPrepar3DExecutable = "Prepar3D.exe";
// The host's own gauge files, beside its executable (gauge_files.h).
inline constexpr const char* kGaugesFolder = "Gauges";
// Beside fsx.exe only in FSX's Steam edition.
inline constexpr const char* kSteamLibrary = "steam_api.dll";

// FSX's settings, in the roaming application data.
inline constexpr const char* kFsxSettingsFolder = "Microsoft\\FSX";
inline constexpr const char* kFsxSettingsFile = "fsx.cfg";
inline constexpr const char* kFsxSteamSettingsFolder = "Microsoft\\FSX-SE";
inline constexpr const char* kFsxSteamSettingsFile = "fsx_se.cfg";
inline constexpr const char* kFsxSettingsSection = "Main";
inline constexpr const char* kFsxSimObjectPathKey = "SimObjectPaths.";

// Prepar3D's files in the program data and the roaming and local
// application data folders `Lockheed Martin\Prepar3D vN`.
inline constexpr const char* kPrepar3DSimObjectsFile = "simobjects.cfg";
inline constexpr const char* kPrepar3DSimObjectsSection = "Entry.";
inline constexpr const char* kPrepar3DAddOnsFile = "add-ons.cfg";
inline constexpr const char* kPrepar3DAddOnsSection = "Package.";
// A folder of add-ons.cfg whose every subfolder holding an add-on.xml is a
// package, as the user's Documents add-ons folder is.
inline constexpr const char* kPrepar3DDiscoverySection = "DiscoveryPath.";
inline constexpr const char* kPathKey = "PATH";
inline constexpr const char* kActiveKey = "ACTIVE";
// A package's description, at its folder's top.
inline constexpr const char* kAddOnXmlFile = "add-on.xml";

// `Lockheed Martin\Prepar3D vN`, below the program data and application
// data folders.
std::string prepar3d_settings_folder(int version);
// The user's own packages below Documents: `Prepar3D vN Add-ons`, and for
// version 3 `Prepar3D v3 Files\add-ons`.
std::string prepar3d_documents_folder(int version);

}  // namespace sembrix::panelcfg
