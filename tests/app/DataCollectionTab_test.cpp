// The data tab's update group per provider: its caption names the provider,
// the CSI download box shows only for CSI, and the note that closes of files
// without "Adj Close" are taken as already adjusted only for price files.
#include "app/DataCollectionTab.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>

#include "store/PMDatabase.h"

using namespace orv;

TEST(DataCollectionTabProvider, TheUpdateGroupFitsTheProvider) {
  const struct {
    TProvider Provider;
    bool CSIBox;
    bool FilesNote;
  } cases[] = {
      {prCSI, true, false},
      {prFiles, false, true},
      {prYahoo, false, false},
  };
  TDataCollectionTab tab(nullptr, nullptr);
  for (const auto& c : cases) {
    const QString name = TPMDatabase::ProviderName(c.Provider);
    SCOPED_TRACE(name.toStdString());
    tab.ShowProvider(name, c.Provider);
    EXPECT_EQ(tab.UpdateGroup()->title(), "Update historical prices [" + name + "]:");
    EXPECT_EQ(!tab.DownloadFromCSI()->isHidden(), c.CSIBox);
    EXPECT_EQ(!tab.PriceFilesNote()->isHidden(), c.FilesNote);
  }
  EXPECT_TRUE(tab.PriceFilesNote()->text().contains("\"Adj Close\""));
  EXPECT_TRUE(tab.PriceFilesNote()->text().contains("already adjusted"));
}
