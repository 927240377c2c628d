#pragma once
// One of the main window's four class pages (Overview, Constant Pool, Fields, Methods). A page shows
// the class of the AppContext and rebuilds what it shows from the model on Refresh; after an edit of
// its own it reports classChanged() so that the main window refreshes its title and the other pages.

#include <QWidget>

#include "app/app_context.h"
#include "text/reference_path_text.h"

namespace vel {

// The private Refresh message of the main window and its pages.
inline constexpr int kRefreshMessage = 2662;

class ClassPage : public QWidget {
    Q_OBJECT
public:
    ClassPage(AppContext& context, QWidget* parent);

    // Rebuilds everything the page shows from the class as it is now (none loaded: empty page).
    virtual void Refresh() = 0;
    // Selects what the page shows of `place` (a place of the references list) and gives the list
    // that shows it the keyboard focus. Positions that the class does not have select nothing.
    virtual void ShowPlace(const ReferencePlace& place) = 0;

signals:
    // The page ran a command on the document that changed the class.
    void classChanged();
    // A line for the main window's status bar ("Deleted field count. Undo: Ctrl+Z").
    void statusMessage(const QString& text);

protected:
    AppContext& context() { return context_; }
    const AppContext& context() const { return context_; }

private:
    AppContext& context_;
};

}  // namespace vel
