#include "app/document.h"

#include <utility>

namespace vel {

void Document::Reset(std::unique_ptr<CClassFile> file) {
    file_ = std::move(file);
    commands_.clear();
    position_ = 0;
    saved_position_ = 0;
    saved_bytes_ = file_ ? file_->Serialize() : std::nullopt;
    history_bytes_ = 0;
    dropped_ = false;
    Changed();
}

std::unique_ptr<CClassFile> Document::Release() {
    std::unique_ptr<CClassFile> file = std::move(file_);
    Reset(nullptr);
    return file;
}

EditResult Document::Apply(std::u16string name, const Change& change) {
    if (!file_) return EditResult::kFailed;
    std::optional<std::vector<std::uint8_t>> before = file_->Serialize();
    // A class that cannot be written cannot be brought back either.
    if (!before) return EditResult::kFailed;
    const bool succeeded = change(*file_);
    std::optional<std::vector<std::uint8_t>> after = file_->Serialize();
    if (!succeeded || !after) {
        // Whatever the command did before it failed is taken back: no half edits. A command that
        // failed before it changed anything leaves the objects alone, so that an open editor's
        // pointers into the class stay good.
        if (after == before) return EditResult::kFailed;
        Restore(*before);
        Changed();
        return EditResult::kFailed;
    }
    // Even a command that leaves the bytes as they were may have replaced objects that views
    // point to, so the revision moves in any case.
    if (*after == *before) {
        Changed();
        return EditResult::kUnchanged;
    }
    DropUndone();
    history_bytes_ += before->size();
    commands_.push_back({std::move(name), std::move(*before)});
    position_ = commands_.size();
    Trim();
    Changed();
    return EditResult::kApplied;
}

std::u16string Document::UndoName() const { return CanUndo() ? commands_[position_ - 1].name : std::u16string(); }

std::u16string Document::RedoName() const { return CanRedo() ? commands_[position_].name : std::u16string(); }

bool Document::Undo() {
    if (!CanUndo() || !Step(commands_[position_ - 1])) return false;
    --position_;
    Changed();
    return true;
}

bool Document::Redo() {
    if (!CanRedo() || !Step(commands_[position_])) return false;
    ++position_;
    Changed();
    return true;
}

bool Document::GoTo(std::size_t position) {
    if (position > commands_.size()) return false;
    while (position_ > position) {
        if (!Undo()) return false;
    }
    while (position_ < position) {
        if (!Redo()) return false;
    }
    return true;
}

std::vector<std::u16string> Document::CommandNames() const {
    std::vector<std::u16string> names;
    names.reserve(commands_.size());
    for (const Command& command : commands_) names.push_back(command.name);
    return names;
}

void Document::MarkSaved() {
    saved_position_ = position_;
    saved_bytes_ = file_ ? file_->Serialize() : std::nullopt;
    if (file_) file_->SetModified(false);
}

bool Document::Restore(const std::vector<std::uint8_t>& bytes) {
    // The bytes came from the writer, so they load; the file name, and what followed the class in
    // that file, are not part of them.
    const std::filesystem::path file_name = file_->FileName();
    const std::uint64_t trailing = file_->TrailingByteCount();
    if (!file_->LoadFromBytes(bytes, file_name)) return false;
    file_->SetTrailingByteCount(trailing);
    return true;
}

bool Document::Step(Command& command) {
    std::optional<std::vector<std::uint8_t>> current = file_->Serialize();
    if (!current) return false;
    if (!Restore(command.other_side)) {
        Restore(*current);
        return false;
    }
    history_bytes_ = history_bytes_ - command.other_side.size() + current->size();
    command.other_side = std::move(*current);
    return true;
}

void Document::DropUndone() {
    for (std::size_t i = position_; i < commands_.size(); ++i) history_bytes_ -= commands_[i].other_side.size();
    commands_.erase(commands_.begin() + static_cast<std::ptrdiff_t>(position_), commands_.end());
    if (saved_position_ && *saved_position_ > position_) saved_position_.reset();
}

void Document::Trim() {
    // The newest command always stays, so the last edit can be taken back whatever its size.
    while (commands_.size() > 1 && position_ > 0 &&
           (commands_.size() > limits_.max_commands || history_bytes_ > limits_.max_bytes)) {
        history_bytes_ -= commands_.front().other_side.size();
        commands_.erase(commands_.begin());
        dropped_ = true;
        --position_;
        if (saved_position_) {
            if (*saved_position_ == 0) {
                saved_position_.reset();
            } else {
                --*saved_position_;
            }
        }
    }
}

void Document::Changed() {
    ++revision_;
    if (file_) file_->SetModified(Modified());
}

}  // namespace vel
