#pragma once
// Fixed facts about this build of the program, shown in the about box and sent with the update
// check. The maker's addresses are placeholders under the reserved .invalid domain.

namespace vel {

inline constexpr int kBuildNumber = 472;
inline constexpr char16_t kProductName[] = u"Vellmora";
inline constexpr char16_t kProductSubtitle[] = u"Java class file viewer and editor";
inline constexpr char16_t kVersionText[] = u"v1.6 (c472) (x86)";
inline constexpr char16_t kCopyrightLine[] = u"Copyright (c) the Vellmora developers";
inline constexpr char16_t kWebSite[] = u"http://www.vellmora.invalid/";
inline constexpr char16_t kMailAddress[] = u"mailto:vellmora@vellmora.invalid";
inline constexpr char16_t kDonationPage[] = u"http://www.vellmora.invalid/donate.php";

}  // namespace vel
