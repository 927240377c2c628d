/*
 * Stores the context reference for derived pages, which must not outlive it.
 */
#include "ui/main/class_page.h"

namespace vel {

ClassPage::ClassPage(AppContext& context, QWidget* parent) : QWidget(parent), context_(context) {}

}  // namespace vel
