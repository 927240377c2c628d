#pragma once
// The open class as the user edits it: the class, its edit history and the point of the last
// save. Every change goes through Apply as a named command; Undo and Redo walk the history, and
// "modified" means that the history stands elsewhere than where the class was last saved (so
// undoing back to the saved state clears it).
//
// How a command is taken back: the history keeps, for each command, the class file's bytes on the
// other side of it: the bytes before it while it is done, the bytes after it once undone. Undo
// and redo load those bytes back into the same class object (whatever a command changed, and
// however, it comes back exactly), and keep the bytes they leave for the way back. Every state in
// the history can therefore be written: a command whose result the writer refuses is taken back
// at once and reported as failed.
//
// Loading bytes back rebuilds every entry, member and attribute of the class: a view that keeps a
// pointer into the class must fetch it again when Revision() changes.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/class_file.h"

namespace vel {

// How much history is kept: the oldest commands are dropped beyond either limit.
struct HistoryLimits {
    std::size_t max_commands = 1000;
    std::size_t max_bytes = std::size_t{256} << 20;
};

enum class EditResult {
    kApplied,    // the class changed and the command is in the history
    kUnchanged,  // the command left the class as it was: nothing recorded
    kFailed,     // the command failed or its result cannot be written: the class is as before
};

class Document {
public:
    // A change of the class; false when it failed (whatever it did is then taken back).
    using Change = std::function<bool(CClassFile&)>;

    explicit Document(HistoryLimits limits = {}) : limits_(limits) {}

    // Starts over with a newly loaded class (or none): empty history, nothing modified.
    void Reset(std::unique_ptr<CClassFile> file);
    // Gives the class away (for the caller to replace it) and empties the document.
    std::unique_ptr<CClassFile> Release();

    CClassFile* Class() { return file_.get(); }
    const CClassFile* Class() const { return file_.get(); }

    // Runs `change` on the class as one command named `name` ("Delete field count"). Drops the
    // commands that were undone before it. A command that succeeds changes the class in place:
    // pointers into it stay good, but for what the command itself removed. One that fails after
    // changing something is taken back by loading the bytes from before it (Revision() moves).
    EditResult Apply(std::u16string name, const Change& change);

    bool CanUndo() const { return position_ > 0; }
    bool CanRedo() const { return position_ < commands_.size(); }
    // The name of the command that Undo or Redo would take back or do again; empty when none.
    std::u16string UndoName() const;
    std::u16string RedoName() const;
    bool Undo();
    bool Redo();
    // Undoes or redoes until `position` commands are done (0: the class as loaded, or as the
    // oldest kept command found it).
    bool GoTo(std::size_t position);

    // The names of the kept commands, oldest first; the first Position() of them are done.
    std::vector<std::u16string> CommandNames() const;
    std::size_t CommandCount() const { return commands_.size(); }
    const std::u16string& CommandName(std::size_t index) const { return commands_[index].name; }
    std::size_t Position() const { return position_; }
    // Whether position 0 is still the class as it was loaded (no command was dropped since).
    bool KeepsLoadedState() const { return !dropped_; }

    // Whether the class differs from its last saved (or loaded) state.
    bool Modified() const { return file_ && saved_position_ != position_; }
    // The class was written: this state is the saved one from now on.
    void MarkSaved();
    // The class file's bytes in its saved (or loaded) state, for what a save would change; none
    // without a class or when the class could not be written then.
    const std::optional<std::vector<std::uint8_t>>& SavedBytes() const { return saved_bytes_; }

    // Grows by one on every change of the class: Apply, Undo, Redo and Reset.
    std::uint64_t Revision() const { return revision_; }
    // The bytes that the history holds, for the limits and the benchmarks.
    std::size_t HistoryBytes() const { return history_bytes_; }

private:
    struct Command {
        std::u16string name;
        // The class file's bytes before the command while it is done, after it once undone.
        std::vector<std::uint8_t> other_side;
    };

    bool Restore(const std::vector<std::uint8_t>& bytes);
    bool Step(Command& command);
    void DropUndone();
    void Trim();
    void Changed();

    HistoryLimits limits_;
    std::unique_ptr<CClassFile> file_;
    std::vector<Command> commands_;
    std::size_t position_ = 0;
    // The position of the saved state; none once that state has left the history.
    std::optional<std::size_t> saved_position_ = 0;
    std::optional<std::vector<std::uint8_t>> saved_bytes_;
    std::size_t history_bytes_ = 0;
    std::uint64_t revision_ = 0;
    bool dropped_ = false;
};

}  // namespace vel
