#include "mib/MibCatalog.h"

namespace orv::mib {

QString stateText(ModuleState state) {
    switch (state) {
        case ModuleState::Loaded:
            return QStringLiteral("Loaded");
        case ModuleState::LoadedWithProblems:
            return QStringLiteral("Loaded with problems");
        case ModuleState::NotLoaded:
            return QStringLiteral("Not loaded");
        case ModuleState::NotUsed:
            return QStringLiteral("Not used");
        case ModuleState::NotAModule:
            return QStringLiteral("Not a MIB module");
    }
    return QString();
}

int Catalog::loadedCount() const {
    int n = 0;
    for (const ModuleEntry& e : entries) {
        if (e.state == ModuleState::Loaded || e.state == ModuleState::LoadedWithProblems) {
            ++n;
        }
    }
    return n;
}

int Catalog::problemCount() const {
    int n = 0;
    for (const ModuleEntry& e : entries) {
        if (e.isProblem()) {
            ++n;
        }
    }
    return n;
}

QString Catalog::summary() const {
    const int problems = problemCount();
    const QString loaded = loadedCount() == 1
                               ? QStringLiteral("1 MIB module loaded")
                               : QStringLiteral("%1 MIB modules loaded").arg(loadedCount());
    if (problems == 0) {
        return loaded + QStringLiteral(", no problems");
    }
    return loaded + (problems == 1 ? QStringLiteral(", 1 problem")
                                   : QStringLiteral(", %1 problems").arg(problems));
}

QString Catalog::entryLine(const ModuleEntry& entry) {
    return QStringList{entry.module.isEmpty() ? QStringLiteral("-") : entry.module,
                       stateText(entry.state), entry.reason, entry.file}
        .join(QLatin1Char('\t'));
}

}  // namespace orv::mib
