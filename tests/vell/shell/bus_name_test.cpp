// One bus name per home: every spelling of a home (and a link to it) meets the same shell, and
// two homes never share one.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QRegularExpression>

#include "support/temp_home.h"
#include "vell/shell/bus.h"

namespace vtest {
namespace {

TEST(ShellBusName, EverySpellingOfAHomeGivesOneNameAndHomesDiffer) {
    TempDir home("vell-busname"), other("vell-busname");
    std::string link = other.path() + "/link";
    ASSERT_EQ(symlink(home.path().c_str(), link.c_str()), 0);
    QString name = vell::shell::busNameForHome(home.path());
    for (std::string spelling : {home.path() + "/", home.path() + "/.", home.path() + "/../" +
                                 home.path().substr(home.path().rfind('/') + 1), link})
        EXPECT_EQ(vell::shell::busNameForHome(spelling), name) << spelling;
    EXPECT_NE(vell::shell::busNameForHome(other.path()), name);
    // A well-formed bus name: elements of letters, digits and '_', none starting with a digit.
    EXPECT_TRUE(QRegularExpression("^io\\.vell\\.Shell\\.h[0-9a-f]{16}$").match(name).hasMatch())
        << name.toStdString();
}

} // namespace
} // namespace vtest
