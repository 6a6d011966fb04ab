// Who makes the client and where to reach them: defined here once.
#pragma once

namespace maker {
constexpr const char *kName = "Harix Dumper developers";
constexpr const char *kCopyrightYears = "2020-2026";
constexpr const char *kWebSite = "https://harix.example/";
constexpr const char *kForum = "https://forum.harix.example/";
constexpr const char *kEmail = "support@harix.example";
// The licence the client is distributed under, as its SPDX identifier: the
// About page, the AppStream metadata and the packages' copyright file name it.
constexpr const char *kLicense = "MIT";
}   // namespace maker
