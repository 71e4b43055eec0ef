// The market-data views: the CSI updater started without a shell, and the
// company editor's question before leaving a changed entry.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <filesystem>

#include "marketdata/ui/CSIUpdater.h"
#include "marketdata/ui/DlgEditCompany.h"
#include "store/PMDatabase.h"
#include "store/PMDatabaseFixture.h"
#include "support/TestEnv.h"

using namespace orv;

namespace {

namespace fs = std::filesystem;

TEST(CSIUpdater, RunsTheProgramWithoutAShellAndReportsWhatWentWrong) {
  orvtest::TTempDir dir;
  const std::string marker = dir.File("ran");
  // Run directly, not through a shell, the path with a space reaches the script whole and the
  // marker appears.
  const std::string good = dir.File("good updater");  // a space: no shell splits it
  orvtest::WriteFileBytes(good, "#!/bin/sh\ntouch \"" + marker + "\"\n");
  // The execute bit is needed for the direct run.
  fs::permissions(good, fs::perms::owner_all);
  const std::string failing = dir.File("failing");
  orvtest::WriteFileBytes(failing, "#!/bin/sh\nexit 3\n");
  fs::permissions(failing, fs::perms::owner_all);
  QString error;
  EXPECT_TRUE(RunCSIUpdater(QString::fromStdString(good), error)) << error.toStdString();
  EXPECT_TRUE(fs::exists(marker));
  // A nonzero exit status fails the run, and the message names the code.
  EXPECT_FALSE(RunCSIUpdater(QString::fromStdString(failing), error));
  EXPECT_TRUE(error.contains("exit code 3")) << error.toStdString();
  // With a shell, ; touch x would run as a second command. Here the whole string is one missing
  // path, so the start fails.
  EXPECT_FALSE(RunCSIUpdater(QString::fromStdString(dir.File("missing; touch x")), error));
  EXPECT_TRUE(error.startsWith("Cannot start the CSI update program")) << error.toStdString();
}

class DlgEditCompanyTest : public orvtest::PMDatabaseTest {
 protected:
  void SetUp() override {
    PMDatabaseTest::SetUp();
    TStringNumberList sectors, industries, securities;
    // Ids 1, 4, 100 and 400 are not list positions, so a lookup by index would show up as a wrong
    // id.
    sectors.AddNumber("Energy", 1);
    sectors.AddNumber("Tech", 4);
    industries.AddNumber("Oil", 100);
    industries.AddNumber("Chips", 400);
    securities.AddNumber("Stock", 1);
    Db().SectorsAndIndustriesSave(&sectors, &industries);
    Db().SecuritiesSave(securities);
    TCompanyList list;
    for (const char* s : {"AAA", "BBB", "CCC"}) list.Add(TFCompanies::Bare(s));
    Db().CompaniesSave(list);
    Db().ExecSQL("INSERT INTO CompanyHistory (Symbol) VALUES ('AAA'),('BBB'),('CCC');");
  }
};

TEST_F(DlgEditCompanyTest, ATypedNameIsAskedAboutBeforeLeavingAndSearchJumps) {
  TDlgEditCompany dialog(Db());
  ASSERT_TRUE(dialog.HasEntries());
  QStringList questions;
  bool answer = true;
  dialog.AskYesNo = [&](const QString& AText) {
    questions << AText;
    return answer;
  };
  EXPECT_EQ(dialog.windowTitle(), "Edit symbol information");
  EXPECT_EQ(dialog.SymbolField()->text(), "AAA");
  EXPECT_EQ(dialog.ExchangeBox()->count(), 4);
  EXPECT_EQ(dialog.ExchangeBox()->itemText(2), "New York Stock Exchange");
  // Typed, still in the field: leaving asks, and "yes" stores the name.
  dialog.NameField()->setText("Alpha Inc");
  // Stepping forward with a typed but uncommitted name asks once, and yes writes the name.
  dialog.Navigate(psRel, 1);
  EXPECT_EQ(questions, QStringList{"Company data has changed.\nApply changes?"});
  EXPECT_EQ(Db().GetTableString("SELECT Name FROM Companies WHERE Symbol='AAA'"), "Alpha Inc");
  EXPECT_EQ(dialog.SymbolField()->text(), "BBB");
  // "No" leaves the catalogue as it was.
  answer = false;
  dialog.NameField()->setText("Beta");
  // Search matches regardless of case. The No answer leaves BBB unnamed in the catalogue.
  dialog.Search("cc");
  EXPECT_EQ(dialog.SymbolField()->text(), "CCC");
  EXPECT_EQ(Db().GetTableString("SELECT Name FROM Companies WHERE Symbol='BBB'"), "");
  // A sector chosen in the box rebuilds the industries by id.
  dialog.SectorBox()->setCurrentIndex(1);
  // Qt emits activated only on user action, so the test emits it to run the handler that rebuilds
  // the industries.
  emit dialog.SectorBox()->activated(1);
  ASSERT_EQ(dialog.IndustryBox()->count(), 2);
  EXPECT_EQ(dialog.IndustryBox()->itemText(1), "Chips");
  // Index 1 is Tech, stored by its id 4.
  EXPECT_EQ(dialog.Edit().Company().idSector, 4);
}

}  // namespace
