// Finding and baking the interface's faces.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <optional>
#include <string>

#include "platform/render/Font.h"
#include "support/TempDir.h"

namespace brawler::test {
namespace {

bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Points fontconfig at a configuration of the test's own for as long as it lives.
class FontconfigFile {
  public:
    explicit FontconfigFile(const std::string& path) {
        if (const char* old = getenv("FONTCONFIG_FILE")) old_ = old;
        setenv("FONTCONFIG_FILE", path.c_str(), 1);
    }
    ~FontconfigFile() {
        if (old_)
            setenv("FONTCONFIG_FILE", old_->c_str(), 1);
        else
            unsetenv("FONTCONFIG_FILE");
    }
    FontconfigFile(const FontconfigFile&) = delete;
    FontconfigFile& operator=(const FontconfigFile&) = delete;

  private:
    std::optional<std::string> old_;
};

// The faces the game has always drawn with (and its screenshots show) are the ones fontconfig
// finds here, with fonts-dejavu-core installed.
TEST(FontTest, FontconfigFindsDejaVuSansAndItsBoldFace) {
    std::string err;
    const std::string regular = FontAtlas::findFace(FontAtlas::kFamily, false, err);
    const std::string bold = FontAtlas::findFace(FontAtlas::kFamily, true, err);
    EXPECT_TRUE(endsWith(regular, "/DejaVuSans.ttf")) << regular << " " << err;
    EXPECT_TRUE(endsWith(bold, "/DejaVuSans-Bold.ttf")) << bold << " " << err;

    FontAtlas atlas;
    ASSERT_TRUE(atlas.loadDefault(err)) << err;
    EXPECT_GT(atlas.measure("Play", 36.0f, true), atlas.measure("Play", 36.0f, false));
}

// Loading again replaces the faces (an earlier atlas leaked them); a load that fails keeps
// the atlas that was there and says which file it could not read.
TEST(FontTest, ALoadReplacesTheFacesAndAFailedOneKeepsThem) {
    std::string err;
    FontAtlas atlas;
    ASSERT_TRUE(atlas.loadDefault(err)) << err;
    const float width = atlas.measure("Ninja", 18.0f, false);
    const auto pixels = atlas.pixels();
    ASSERT_TRUE(atlas.loadDefault(err)) << err;
    EXPECT_EQ(atlas.pixels(), pixels);

    EXPECT_FALSE(atlas.load("/nonexistent/Regular.ttf", "/nonexistent/Bold.ttf", err));
    EXPECT_NE(err.find("cannot read the font /nonexistent/Regular.ttf"), std::string::npos) << err;
    EXPECT_TRUE(atlas.loaded());
    EXPECT_EQ(atlas.measure("Ninja", 18.0f, false), width);
    EXPECT_EQ(atlas.pixels(), pixels);

    // Files that are not fonts, or fonts cut short, are refused before the font reader
    // follows their tables off the end.
    TempDir dir("fonts");
    const std::string cut = (dir / "cut.ttf").string();
    {
        std::ifstream in(FontAtlas::findFace(FontAtlas::kFamily, false, err), std::ios::binary);
        std::string bytes(4096, '\0');
        in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        std::ofstream(cut, std::ios::binary) << bytes;
    }
    for (const std::string& bad : {std::string(__FILE__), cut}) {
        SCOPED_TRACE(bad);
        FontAtlas never;
        EXPECT_FALSE(never.load(bad, bad, err));
        EXPECT_EQ(err, "cannot read the font " + bad);
        EXPECT_FALSE(never.loaded());
        EXPECT_EQ(never.pixels().size(), pixels.size()) << "a blank atlas to upload";
    }
}

// With no font at all, finding one fails with a line that says what to install, and the game
// goes on without text.
TEST(FontTest, NoFontAtAllIsAClearError) {
    TempDir dir("fonts");
    const std::string conf = (dir / "fonts.conf").string();
    std::ofstream(conf) << "<?xml version=\"1.0\"?>\n<fontconfig>\n  <cachedir>" << dir.string()
                        << "/cache</cachedir>\n</fontconfig>\n";
    const FontconfigFile only(conf);
    std::string err;
    EXPECT_EQ(FontAtlas::findFace(FontAtlas::kFamily, true, err), "");
    EXPECT_NE(err.find("no font for \"DejaVu Sans\" bold"), std::string::npos) << err;
    EXPECT_NE(err.find("fonts-dejavu-core"), std::string::npos) << err;
    FontAtlas atlas;
    EXPECT_FALSE(atlas.loadDefault(err));
    EXPECT_FALSE(atlas.loaded());
}

}  // namespace
}  // namespace brawler::test
