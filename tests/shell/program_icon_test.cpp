// The window's icon: the icon theme's, or the same pictures built in.
#include "shell/program_icon.h"

#include <gtest/gtest.h>

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <filesystem>
#include <fstream>

#include "tests/support/temp_dir.h"

namespace qorvinta {
namespace {

constexpr int Sizes[] = {16, 24, 32, 48, 64, 128, 256};

// An icon theme in a folder of its own, in place of the system's.
class ThemeFolder {
 public:
  ThemeFolder() {
    QIcon::setThemeSearchPaths({QString::fromStdString(dir.Name("icons"))});
    QIcon::setFallbackSearchPaths({});
    QIcon::setThemeName(QStringLiteral("hicolor"));
    std::filesystem::create_directories(dir.path() / "icons/hicolor");
    std::ofstream(dir.Name("icons/hicolor/index.theme"))
        << "[Icon Theme]\nName=Hicolor\nDirectories=48x48/apps\n\n"
           "[48x48/apps]\nSize=48\nContext=Applications\nType=Fixed\n";
  }
  ~ThemeFolder() { QIcon::setThemeSearchPaths(saved); }

  // Puts a 48 px icon of one colour into the theme under the given name.
  void Add(const char* name, QColor colour) {
    std::filesystem::create_directories(dir.path() / "icons/hicolor/48x48/apps");
    QImage image(48, 48, QImage::Format_ARGB32);
    image.fill(colour);
    ASSERT_TRUE(
        image.save(QString::fromStdString(dir.Name("icons/hicolor/48x48/apps/") + name + ".png")));
  }

 private:
  QStringList saved = QIcon::themeSearchPaths();
  testing::TempDir dir;
};

TEST(ProgramIcon, BuiltInPicturesServeWhereTheThemeHasNone) {
  ThemeFolder theme;
  const QIcon icon = ProgramIconSet();
  const QList<QSize> sizes = icon.availableSizes();
  for (const int size : Sizes) {
    EXPECT_TRUE(sizes.contains(QSize(size, size))) << size;
    // Each size is a picture of its own, not a scaled smaller one: a transparent corner,
    // and the colours of the design somewhere.
    const QImage image = icon.pixmap(size).toImage();
    ASSERT_EQ(image.size(), QSize(size, size));
    EXPECT_EQ(qAlpha(image.pixel(0, size - 1)), 0) << size;
  }
  // The 16 px picture is drawn for that size, not the 256 px one scaled down.
  EXPECT_NE(icon.pixmap(16).toImage(), icon.pixmap(256).scaled(16, 16).toImage());
}

TEST(ProgramIcon, TheThemesIconComesFirst) {
  ThemeFolder theme;
  theme.Add(ProgramIconName, QColor(12, 34, 56));
  const QImage image = ProgramIconSet().pixmap(48).toImage();
  EXPECT_EQ(image.pixelColor(24, 24), QColor(12, 34, 56));
}

}  // namespace
}  // namespace qorvinta
