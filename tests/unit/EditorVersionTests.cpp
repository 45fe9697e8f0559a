// The version in the editor's footer: "v" and the major and minor parts of the build's version.
#include "EditorTestSupport.h"

#include "editor/Look.h"

#include <gtest/gtest.h>

namespace
{
struct VersionCase
{
    const char* version;
    const char* caption;
};

class EditorVersionCaption : public ::testing::TestWithParam<VersionCase>
{
};

/** The right edge of the footer line's light pixels (the text), or -1 when there are none. */
int footerTextRightEdge (BrisvaneEditor& editor)
{
    const auto image = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    int right = -1;

    for (int y = 585; y < 615; ++y)
        for (int x = 0; x < 400; ++x)
            if (const auto c = image.getPixelAt (x, y); c.getRed() > 90 && c.getGreen() > 90 && c.getBlue() > 90)
                right = std::max (right, x);

    return right;
}
} // namespace

TEST_P (EditorVersionCaption, KeepsTheMajorAndMinorParts)
{
    EXPECT_EQ (BrisvaneEditor::versionCaption (GetParam().version), GetParam().caption);
}

INSTANTIATE_TEST_SUITE_P (VersionNumbers,
                          EditorVersionCaption,
                          ::testing::Values (VersionCase{ "1.2.0", "v1.2" },
                                             VersionCase{ "1.2", "v1.2" },
                                             VersionCase{ "1.10.3", "v1.10" },
                                             VersionCase{ "12.0.1.4", "v12.0" },
                                             VersionCase{ "3", "v3" }));

TEST (EditorVersion, ShowsV1Point2ForTheBuildVersion1Point2Point0)
{
    ASSERT_STREQ (BRISVANE_VERSION, "1.2.0");
    EXPECT_EQ (BrisvaneEditor::versionCaption (BRISVANE_VERSION), "v1.2");
}

TEST (EditorVersion, PaintsTheFooterLineUpToTheMinorVersionAndNoFurther)
{
    EditorTest::OpenEditor open;
    const auto font = TVJ::makeFont (11.0f, true, 0.2f);
    const auto endOf = [&font] (const char* text)
    { return 28.0f + font.getStringWidthFloat (text); }; // the line starts 28 px in

    // The ink ends inside the last character of "... v1.2": not before it, as it would without
    // the minor part, and not past it, as it would with a patch part.
    const auto edge = (float) footerTextRightEdge (*open.editor);
    EXPECT_GT (edge, endOf ("TOVARIN  |  BRISVANE  v1."));
    EXPECT_LE (edge, endOf ("TOVARIN  |  BRISVANE  v1.2"));
}
