// The program's MIB modules: the folder of its own, and the process's MIB
// tree with its loader, made once by the application (or a test) and handed
// to the windows that need them.
#pragma once

#include <QString>

#include <memory>

namespace orv::mib {
class MibLoader;
class MibTree;
}  // namespace orv::mib

namespace orv {

// The folder of the program's own MIB modules, beside the executable.
QString programMibDir();

// The process's MIB tree and its loader: made on the UI thread after
// initialiseApplication (the SNMP layer is set up with the tree), the
// standard MIB modules start loading in the background at once; the main
// window adds the user's own folders once it has read its settings. One at a
// time (there is one MIB tree); it outlives every window that uses it.
class ApplicationMib {
public:
    ApplicationMib();
    ~ApplicationMib();
    ApplicationMib(const ApplicationMib&) = delete;
    ApplicationMib& operator=(const ApplicationMib&) = delete;

    mib::MibTree& tree() const { return *m_tree; }
    mib::MibLoader& loader() const { return *m_loader; }

private:
    std::unique_ptr<mib::MibTree> m_tree;
    std::unique_ptr<mib::MibLoader> m_loader;
};

}  // namespace orv
