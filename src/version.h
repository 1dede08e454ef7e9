// The version and copyright lines that every dosinst program prints for --version.
#pragma once

namespace dosinst {

constexpr const char* COPYRIGHT_TEXT =
    "Copyright (c) 2026 The dosinst developers.\n"
    "License MIT: the LICENSE file, or /usr/share/doc/dosinst/copyright once installed.\n";

}  // namespace dosinst
