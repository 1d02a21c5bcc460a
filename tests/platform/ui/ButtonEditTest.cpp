#include <gtest/gtest.h>

#include <QAction>
#include <QSignalSpy>

#include "platform/ui/ButtonEdit.h"

namespace {

// The button answers while the edit is enabled; a read-only edit is filled by its button alone (a
// pick), so it keeps the button; only a disabled edit loses it.
TEST(ButtonEditTest, ButtonRaisesItsEventWhileTheEditIsEnabledReadOnlyOrNot) {
    ui::ButtonEdit edit;
    QSignalSpy clicks(&edit, &ui::ButtonEdit::buttonClicked);
    edit.button()->trigger();
    edit.clickButton();
    EXPECT_EQ(clicks.count(), 2);
    edit.setText(QStringLiteral("Підстава"));
    EXPECT_EQ(edit.text(), QStringLiteral("Підстава"));  // the button leaves the text alone

    struct Case {
        const char* name;
        bool enabled, readOnly, answers;
    };
    for (const Case c :
         {Case{.name = "disabled", .enabled = false, .readOnly = false, .answers = false},
          Case{.name = "disabled read-only", .enabled = false, .readOnly = true, .answers = false},
          Case{.name = "read-only pick", .enabled = true, .readOnly = true, .answers = true},
          Case{.name = "typed", .enabled = true, .readOnly = false, .answers = true}}) {
        SCOPED_TRACE(c.name);
        edit.setEnabled(c.enabled);
        edit.setReadOnly(c.readOnly);
        EXPECT_EQ(edit.button()->isEnabled(), c.answers);
        const qsizetype before = clicks.count();
        edit.clickButton();
        edit.button()->trigger();
        EXPECT_EQ(clicks.count(), before + (c.answers ? 2 : 0));
        EXPECT_EQ(edit.text(), QStringLiteral("Підстава"));
    }
}

}  // namespace
