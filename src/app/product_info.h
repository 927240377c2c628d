#pragma once
// Fixed facts about the program, shown in the about box; the version and build number come from
// the build (base/product_version.h). The maker's addresses are placeholders under the reserved
// .invalid domain.

#include "base/product_version.h"

namespace vel {

inline constexpr char16_t kProductName[] = u"Vellmora";
inline constexpr char16_t kProductSubtitle[] = u"Java class file viewer and editor";
inline constexpr char16_t kCopyrightLine[] = u"Copyright (c) the Vellmora developers";
inline constexpr char16_t kWebSite[] = u"http://www.vellmora.invalid/";
inline constexpr char16_t kMailAddress[] = u"mailto:vellmora@vellmora.invalid";
inline constexpr char16_t kDonationPage[] = u"http://www.vellmora.invalid/donate.php";

}  // namespace vel
