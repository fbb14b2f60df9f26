// The dialog services: the real task dialogs, driven by keys and clicks on
// the offscreen platform, and the scripted fake that later window tests
// use.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>

#include "ide/common/dialogs.h"

namespace qb::ide {
namespace test_dialogs {
namespace {

// Runs `call` (which shows a modal dialog) and, once the dialog is up,
// `act` on it; `act` must end the dialog. A dialog still open after a few
// seconds is ended with done(-1) so the test never hangs.
int WithDialog(const std::function<void(TTaskDialogWindow*)>& act, const std::function<int()>& call) {
  QTimer timer;
  // The ticks are counted only after the action has run. At 10 ms each, 300 of them give the
  // dialog about three seconds to end.
  int ticks = 0;
  bool acted = false;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    // The timer keeps firing inside the dialog's own event loop, which is how code can run while
    // the call below is blocked. Ticks that come before the dialog is up find no modal widget and
    // do nothing.
    auto* dlg = qobject_cast<TTaskDialogWindow*>(QApplication::activeModalWidget());
    if (dlg && !acted) {
      // Set before the action, because the action may process events and let the timer fire again
      // while it is still running.
      acted = true;
      act(dlg);
    } else if (dlg && ++ticks > 300) {
      ADD_FAILURE() << "dialog did not end";
      dlg->done(-1);
    }
  });
  // The timer has to run before the call, which returns only when the dialog has ended.
  timer.start(10);
  return call();
}

// A missing label and a hidden one both give an empty string, so comparing with "" tells whether
// the user sees the text, not whether the label exists.
QString LabelText(QWidget* dlg, const char* name) {
  auto* l = dlg->findChild<QLabel*>(name);
  return l && !l->isHidden() ? l->text() : QString();
}

TEST(Dialogs, ConfirmYesNoIgnoresEscapeAndTheCloseBox) {
  TQtDialogs dialogs;
  bool stillOpen = false;
  QString title;
  int result = WithDialog(
      [&](TTaskDialogWindow* d) {
        title = d->windowTitle();
        QTest::keyClick(d, Qt::Key_Escape);
        // Escape and the close box are both tried before the state is read, so one check covers
        // the two. If either ended the dialog, stillOpen would be false.
        d->close();
        stillOpen = d->isVisible();
        EXPECT_EQ(d->findChild<QPushButton*>("Cancel"), nullptr);
        d->findChild<QPushButton*>("No")->click();
      },
      [&] { return dialogs.ConfirmYesNo("Remove file?", "x.qbas", ""); });
  EXPECT_TRUE(stillOpen);
  EXPECT_EQ(title, "Warning");
  EXPECT_EQ(result, idNo);
  result = WithDialog([](TTaskDialogWindow* d) { d->findChild<QPushButton*>("Yes")->click(); },
                      [&] { return dialogs.ConfirmYesNo("Remove file?", "", ""); });
  EXPECT_EQ(result, idYes);
}

// When a box closes, the window it came from takes the keys again, also
// where nothing else would give them back (another window had become the
// active one meanwhile).
TEST(Dialogs, TheOwnerIsActiveAgainAfterABox) {
  // The second window is there to take the activation away while the box is open.
  QWidget owner, other;
  owner.show();
  other.show();
  QApplication::setActiveWindow(&owner);
  TQtDialogs dialogs(&owner);
  WithDialog(
      [&](TTaskDialogWindow* d) {
        // Without this step the owner might become active again by itself and the test would prove
        // nothing.
        QApplication::setActiveWindow(&other);
        d->findChild<QPushButton*>("OK")->click();
      },
      [&] {
        dialogs.ShowError("File not accessible", "", "");
        return 0;
      });
  // Activation changes may still be waiting as events, so they are delivered before the check.
  QApplication::processEvents();
  EXPECT_EQ(QApplication::activeWindow(), &owner);
}

TEST(Dialogs, AskWarningGivesCancelOnEscape) {
  TQtDialogs dialogs;
  int result = WithDialog([](TTaskDialogWindow* d) { QTest::keyClick(d, Qt::Key_Escape); },
                          [&] { return dialogs.AskWarning("Overwrite?", "", ""); });
  EXPECT_EQ(result, idCancel);
  // The close box must give the same result as Escape.
  result = WithDialog([](TTaskDialogWindow* d) { d->close(); },
                      [&] { return dialogs.AskWarning("Overwrite?", "", ""); });
  EXPECT_EQ(result, idCancel);
  // AskYesNoCancel ends on its Cancel button only.
  bool stillOpen = false;
  result = WithDialog(
      [&](TTaskDialogWindow* d) {
        QTest::keyClick(d, Qt::Key_Escape);
        stillOpen = d->isVisible();
        d->findChild<QPushButton*>("Cancel")->click();
      },
      [&] { return dialogs.AskYesNoCancel("Save changes?", "", ""); });
  EXPECT_TRUE(stillOpen);
  EXPECT_EQ(result, idCancel);
}

TEST(Dialogs, ChoiceDialogGivesCustomButtonsAndTheCheckedRadio) {
  TQtChoiceDialog dialogs;
  TTaskQuestion q;
  q.Title = q.Instruction = "Save File";
  q.Buttons = tdbYes | tdbNo | tdbCancel;
  // The number of a custom button is its result as well as part of its object name: 101 is found
  // as "Custom101" and comes back as Button.
  q.CustomButtons = {{100, "Yes to All"}, {101, "No to All"}};
  TTaskAnswer a;
  QString caption;
  WithDialog(
      [&](TTaskDialogWindow* d) {
        caption = d->findChild<QPushButton*>("Custom101")->text();
        d->findChild<QPushButton*>("Custom101")->click();
      },
      [&] { a = dialogs.Ask(q); return 0; });
  EXPECT_EQ(caption, "No to All");
  EXPECT_EQ(a.Button, 101);
  // A question without radio buttons answers 0.
  EXPECT_EQ(a.Radio, 0);
  WithDialog([](TTaskDialogWindow* d) { QTest::keyClick(d, Qt::Key_Escape); },
             [&] { a = dialogs.Ask(q); return 0; });
  EXPECT_EQ(a.Button, idCancel);

  // Radio buttons: the default is checked at first; the user's choice comes back.
  TTaskQuestion drop;
  drop.Buttons = tdbOK | tdbCancel;
  drop.RadioButtons = {{200, "Open file in new tab"}, {201, "Insert text at cursor"}, {202, "Append"}};
  drop.DefaultRadio = 200;
  bool defaultChecked = false;
  WithDialog(
      [&](TTaskDialogWindow* d) {
        // Read before the click on the last radio button, which takes the check mark away from the
        // default.
        defaultChecked = d->findChild<QRadioButton*>("Radio200")->isChecked();
        d->findChild<QRadioButton*>("Radio202")->click();
        d->findChild<QPushButton*>("OK")->click();
      },
      [&] { a = dialogs.Ask(drop); return 0; });
  EXPECT_TRUE(defaultChecked);
  EXPECT_EQ(a.Button, idOK);
  EXPECT_EQ(a.Radio, 202);

  // The scripted fake: a queued radio, the default, and an answer it cannot give.
  TScriptedDialogs fake;
  // The three answers serve the three questions below in turn. The first names radio 201, the
  // second names none and so gets DefaultRadio 200, and the third is button 100, which this
  // question does not have.
  fake.AnswerRadio(idOK, 201);
  fake.Answer(idOK);
  fake.Answer(100);
  EXPECT_EQ(fake.Ask(drop).Radio, 201);
  EXPECT_EQ(fake.Ask(drop).Radio, 200);
  EXPECT_THROW(fake.Ask(drop), std::logic_error);
  fake.Answer(100);
  // The same button number is fine for the first question, which lists 100 among its custom
  // buttons.
  EXPECT_EQ(fake.Ask(q).Button, 100);
  EXPECT_EQ(fake.Shown().back().CustomButtons, QStringList({"Yes to All", "No to All"}));
}

// Opened details are shown whole: the dialog grows to hold every line of a
// long detail text, in the footer as well as under the content.
TEST(Dialogs, OpenedDetailsAreNotClipped) {
  for (bool inFooter : {false, true}) {
    SCOPED_TRACE(inFooter ? "in the footer" : "under the content");
    TTaskDialogSpec spec;
    spec.Title = "Error";
    spec.Instruction = "Error saving project";
    spec.Content = "Project file cannot be written.";
    spec.ExpandedInFooter = inFooter;
    QStringList lines;
    // The lines are many and also long, so the text needs height both for its line breaks and for
    // wrapping.
    for (int i = 1; i <= 12; ++i)
      lines << QString("Line %1 of the details: the designer file /home/user/projects/Demo/Demo.pnra was left as it "
                       "is, and the project file was not written either.")
                   .arg(i);
    spec.ExpandedText = lines.join('\n');
    // The window is shown directly and not run as a modal dialog, so the test goes on by itself
    // and no timer is needed.
    TTaskDialogWindow d(spec);
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    d.findChild<QToolButton*>("ExpandButton")->click();
    // The layout has to settle after the click before any size is measured.
    QApplication::processEvents();
    auto* details = d.findChild<QLabel*>("ExpandedText");
    ASSERT_TRUE(details->isVisible());
    // heightForWidth gives the height the wrapped text needs at the width it really got; a smaller
    // label would cut off lines.
    EXPECT_GE(details->height(), details->heightForWidth(details->width()));
    // A label of full height could still reach below the window, so its lower edge is checked too.
    EXPECT_LE(details->geometry().bottom(), d.contentsRect().bottom());
  }
}

TEST(Dialogs, ErrorDialogShowsItsTextsAndCollapsedDetails) {
  TQtDialogs dialogs;
  QString title, instruction, content, detailsBefore, detailsAfter, expanderText;
  WithDialog(
      [&](TTaskDialogWindow* d) {
        title = d->windowTitle();
        instruction = LabelText(d, "Instruction");
        content = LabelText(d, "Content");
        // The label holds its text from the start but is hidden, so an empty string is expected
        // until the expander is clicked.
        detailsBefore = LabelText(d, "ExpandedText");
        auto* expander = d->findChild<QToolButton*>("ExpandButton");
        expanderText = expander->text();
        expander->click();
        detailsAfter = LabelText(d, "ExpandedText");
        EXPECT_EQ(expander->text(), "Hide more info");
        EXPECT_NE(d->findChild<QLabel*>("MainIcon")->pixmap().isNull(), true);
        // The error box ends on Escape; if it did not, WithDialog would report the failure after
        // its waiting time.
        QTest::keyClick(d, Qt::Key_Escape);
      },
      [&] {
        dialogs.ShowError("File not found", "C:\\x.qbas", "details here");
        return 0;
      });
  EXPECT_EQ(title, "Error");
  EXPECT_EQ(instruction, "File not found");
  EXPECT_EQ(content, "C:\\x.qbas");
  EXPECT_EQ(detailsBefore, "");
  EXPECT_EQ(expanderText, "Show more info");
  EXPECT_EQ(detailsAfter, "details here");
}

TEST(Dialogs, ExecuteDescribesTheWholeDialogEachTime) {
  // One object serves both calls, so anything left over from the first would show up in the
  // second.
  TQtTaskDialog dialog;
  bool iconShown = true, hasVerification = false;
  QString content2, footer2, title2;
  int result = WithDialog(
      [&](TTaskDialogWindow* d) {
        iconShown = !d->findChild<QLabel*>("MainIcon")->isHidden();
        d->findChild<QCheckBox*>("Verification")->setChecked(true);
        EXPECT_EQ(d->findChild<QPushButton*>("OK"), nullptr);
        QTest::keyClick(d, Qt::Key_Escape);  // Cancel is among the buttons
      },
      [&] {
        return dialog.Execute(tdbYes | tdbCancel | 0x40, 2, "First", "Instruction 1", "Content 1",
                              "Do not ask again", "Details 1", "Footer 1");
      });
  EXPECT_EQ(result, idCancel);
  EXPECT_FALSE(iconShown);
  // The state of the check box can be read after the dialog has gone, also when it ended with
  // Cancel.
  EXPECT_TRUE(dialog.VerificationChecked());

  bool stillOpen = false;
  result = WithDialog(
      [&](TTaskDialogWindow* d) {
        title2 = d->windowTitle();
        content2 = LabelText(d, "Content");
        footer2 = LabelText(d, "Footer");
        hasVerification = d->findChild<QCheckBox*>("Verification") != nullptr;
        EXPECT_EQ(d->findChild<QToolButton*>("ExpandButton"), nullptr);
        EXPECT_FALSE(d->findChild<QLabel*>("MainIcon")->isHidden());  // icon 1: error
        // The key is sent first and the state read before the click on OK, as that click ends the
        // dialog in any case.
        QTest::keyClick(d, Qt::Key_Escape);  // no Cancel: Escape does nothing
        stillOpen = d->isVisible();
        d->findChild<QPushButton*>("OK")->click();
      },
      [&] { return dialog.Execute(tdbOK, 1, "", "Instruction 2", "", "", "", ""); });
  EXPECT_EQ(result, idOK);
  EXPECT_TRUE(stillOpen);
  EXPECT_EQ(title2, "");
  EXPECT_EQ(content2, "");
  EXPECT_EQ(footer2, "");
  EXPECT_FALSE(hasVerification);
  // The second call had no verification text, so the tick from the first must not be reported
  // again.
  EXPECT_FALSE(dialog.VerificationChecked());
}

TEST(Dialogs, ProgressWindowShowsStepAndBar) {
  TfrmProgress progress;
  EXPECT_EQ(progress.size(), QSize(248, 60));
  progress.ShowProgress();
  progress.SetStep("Reading packages", 47);
  EXPECT_EQ(progress.Label1->text(), "Reading packages");
  // The bar does not take the step's number as it is: 47 is shown as 40.
  EXPECT_EQ(progress.AdvProgressBar1->value(), 40);
  EXPECT_EQ(progress.AdvProgressBar1->geometry(), QRect(20, 16, 209, 19));
  progress.CloseProgress();
  EXPECT_FALSE(progress.isVisible());
}

TEST(Dialogs, ScriptedFakeAnswersAndRecords) {
  TScriptedDialogs fake;
  fake.Answer(idYes);
  fake.Answer(idCancel, true);
  // An error box takes no answer from the queue, so idYes is still there for the question that
  // follows. It is recorded all the same, as the first entry.
  fake.ShowError("Tool not found", "avrdude", "");
  EXPECT_EQ(fake.ConfirmYesNo("Delete?", "a.qbas", "more"), idYes);
  EXPECT_EQ(fake.Execute(tdbOK | tdbCancel, 0, "T", "I", "C", "Verify", "E", "F"), idCancel);
  EXPECT_TRUE(fake.VerificationChecked());
  // An assertion, because the lines below index into the list.
  ASSERT_EQ(fake.Shown().size(), 3u);
  EXPECT_EQ(fake.Shown()[0].Kind, "ShowError");
  EXPECT_EQ(fake.Shown()[0].Title, "Error");
  EXPECT_EQ(fake.Shown()[1].Instruction, "Delete?");
  EXPECT_EQ(fake.Shown()[1].ExpandedText, "more");
  EXPECT_EQ(fake.Shown()[2].Footer, "F");
  EXPECT_EQ(fake.Shown()[2].Result, idCancel);

  // No answer queued, or one the dialog could not give: the test hears of it.
  EXPECT_THROW(fake.AskWarning("Sure?", "", ""), std::logic_error);
  // Cancel is no possible result of a yes/no question, just as Yes is none of a dialog that has
  // only OK.
  fake.Answer(idCancel);
  EXPECT_THROW(fake.ConfirmYesNo("Sure?", "", ""), std::logic_error);
  fake.Answer(idYes);
  EXPECT_THROW(fake.Execute(tdbOK, 0, "", "", "", "", "", ""), std::logic_error);
  fake.Answer(idOK, true);
  EXPECT_EQ(fake.Execute(0, 0, "", "", "", "", "", ""), idOK);  // no buttons: OK
  EXPECT_FALSE(fake.VerificationChecked());                      // no verification text
  // Refused answers are taken from the queue too. Had one of them stayed, the last Execute would
  // have met it in place of idOK.
  EXPECT_EQ(fake.PendingAnswers(), 0u);

  TScriptedProgress progress;
  progress.ShowProgress();
  progress.SetStep("one", 10);
  progress.CloseProgress();
  EXPECT_FALSE(progress.Visible);
  // Only SetStep adds an entry; showing and closing do not.
  EXPECT_EQ(progress.Steps.size(), 1u);
}

}  // namespace
}  // namespace test_dialogs
}  // namespace qb::ide
