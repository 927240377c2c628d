#include "app/verify_context.h"

#include <set>
#include <vector>

#include "verify/archive_classes.h"
#include "verify/class_path.h"
#include "verify/class_summary.h"
#include "verify/jdk_classes.h"

namespace vel {

std::shared_ptr<const ClassHierarchy> HierarchyForClass(const CClassFile& klass) {
    std::vector<ClassSummary> own;
    if (auto summary = SummaryOf(klass)) own.push_back(std::move(*summary));
    return std::make_shared<ClassChain>(std::vector<std::shared_ptr<const ClassHierarchy>>{
        std::make_shared<ClassesInMemory>(std::move(own)), InstalledJdkClasses()});
}

std::shared_ptr<const ClassHierarchy> HierarchyForWorkspace(Workspace& workspace) {
    std::vector<ClassSummary> loaded;
    // A loaded class's entry is left out of the archive's classes even when the class, as edited,
    // has no summary: its bytes on disk are no longer what the user works on.
    std::set<std::size_t> hidden;
    for (std::size_t entry = 0; entry < workspace.archive().Entries().size(); ++entry) {
        const CClassFile* klass = workspace.LoadedClass(entry);
        if (!klass) continue;
        hidden.insert(entry);
        if (auto summary = SummaryOf(*klass)) loaded.push_back(std::move(*summary));
    }
    const Archive& archive = workspace.archive();
    return std::make_shared<ClassChain>(std::vector<std::shared_ptr<const ClassHierarchy>>{
        std::make_shared<ClassesInMemory>(std::move(loaded)),
        std::make_shared<ArchiveClasses>(archive, ClassLayoutOf(archive), 0, std::move(hidden)), InstalledJdkClasses()});
}

}  // namespace vel
