// The font settings dialog and the licence viewer over Qt Widgets.
#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialog>
#include <QFontDatabase>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>

#include "platform/font_settings_dialog.h"
#include "platform/qt_modal.h"
#include "platform/window.h"

namespace torvex {
namespace {

// Row i of the quality box shows kQualityTexts[i] and stands for kQualities[i], so both arrays and
// FontQualityIndex have to change together.
constexpr int kQualities[] = {3, 4, 5, 6};
const char* const kQualityTexts[] = {"AAなし", "2サンプリング", "4サンプリング", "8サンプリング"};

QString FontDialogToQ(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// 0x00FF8000 gives red 255, green 128, blue 0; the top byte is ignored.
QColor ColourOf(std::uint32_t rgb) { return QColor::fromRgb((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

// The handle is cast only after IsWindowHandle accepts it. Otherwise the active window becomes the
// owner, and when there is none the dialog simply has no parent.
QWidget* OwnerWidget(WindowHandle owner) {
  if (owner != nullptr && IsWindowHandle(owner)) return static_cast<QWidget*>(owner);
  return QApplication::activeWindow();
}

// Dialog units of the layout to pixels (a 9 pt dialog font).
QRect Units(int x, int y, int w, int h) { return QRect(x * 3 / 2, y * 13 / 8, w * 3 / 2, h * 13 / 8); }

// Shows the colour behind the pointer at the time of painting. It keeps no copy, so whoever
// changes the colour must call update().
class Swatch final : public QFrame {
 public:
  Swatch(const FontDialogFields* fields, QWidget* parent) : QFrame(parent), m_fields(fields) {
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), ColourOf(m_fields->colour));
    p.setPen(Qt::black);
    // A one-pixel pen draws the right and bottom edges just outside the rectangle, so it is shrunk
    // by one to keep the frame inside the widget.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
  }

 private:
  const FontDialogFields* m_fields;
};

// The sample text in white over the style colour's outline and shadow.
class Preview final : public QFrame {
 public:
  // Both pointers are kept, not copied: the fields and the sources must outlive the widget.
  Preview(const FontDialogFields* fields, const FontDialogSources* sources, QWidget* parent)
      : QFrame(parent), m_fields(fields), m_sources(sources) {
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), QColor::fromRgb(0x1E, 0x1E, 0x1E));
    // Resolved anew at every paint, so a new family shows after update(); without a resolver the
    // family name itself is the face.
    std::string face = m_sources->resolve_family ? m_sources->resolve_family(m_fields->family) : m_fields->family;
    QFont font(FontDialogToQ(face).left(31));
    font.setPixelSize(32);
    font.setWeight(m_fields->bold ? QFont::Bold : QFont::Normal);
    // Only quality 3 changes the preview; 4, 5 and 6 look the same here.
    font.setStyleStrategy(m_fields->quality == 3 ? QFont::NoAntialias : QFont::PreferAntialias);
    p.setFont(font);
    const QString text = QString::fromUtf8("サンプルテキスト");
    const QFontMetrics metrics(font);
    const int x = (width() - metrics.horizontalAdvance(text)) / 2;
    // drawText takes the baseline, not the top, hence the ascent. With a height of 68, a text
    // height of 40 and an ascent of 32, the baseline is at 14 + 32 = 46.
    const int y = (height() - metrics.height()) / 2 + metrics.ascent();
    const QColor style = ColourOf(m_fields->colour);
    if (m_fields->outline) {
      // The outline is the text drawn again at each offset around the centre: 8 copies for reach
      // 1, 24 for reach 2. The centre is left out because the white text covers it.
      const int reach = m_fields->outline_emphasis ? 2 : 1;
      p.setPen(style);
      for (int dy = -reach; dy <= reach; ++dy) {
        for (int dx = -reach; dx <= reach; ++dx) {
          if (dx != 0 || dy != 0) p.drawText(x + dx, y + dy, text);
        }
      }
    }
    // Drawn after the outline and before the white text, which must come last to stay on top.
    if (m_fields->drop_shadow) {
      p.setPen(style);
      p.drawText(x + 2, y + 2, text);
    }
    p.setPen(Qt::white);
    p.drawText(x, y, text);
  }

 private:
  const FontDialogFields* m_fields;
  const FontDialogSources* m_sources;
};

// Read-only text, footer and close button, placed by hand in resizeEvent instead of a layout. The
// resize() in the constructor runs while the window is hidden, so Qt delivers its event on
// showing, when the three child pointers are set.
class LicenceViewer final : public QDialog {
 public:
  LicenceViewer(QWidget* owner, const std::string& title, const std::string& footer, const std::string& text)
      : QDialog(owner) {
    setWindowTitle(FontDialogToQ(title));
    setSizeGripEnabled(true);
    resize(600, 488);
    m_text = new QPlainTextEdit(FontDialogToQ(text), this);
    m_text->setObjectName(QStringLiteral("licenceText"));
    m_text->setReadOnly(true);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_text->setStyleSheet(QStringLiteral("QPlainTextEdit { color: white; background: black; }"));
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(20);
    m_text->setFont(mono);
    m_text->verticalScrollBar()->setValue(0);
    m_footer = new QLabel(FontDialogToQ(footer), this);
    m_footer->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_close = new QPushButton(QString::fromUtf8("閉じる"), this);
    m_close->setObjectName(QStringLiteral("close"));
    m_close->setDefault(true);
    QObject::connect(m_close, &QPushButton::clicked, this, &QDialog::accept);
    // Focus goes to the button rather than the text, so the keyboard can close the viewer at once.
    m_close->setFocus();
  }

 protected:
  // At 600 x 488 the text takes the top 444 rows, the footer starts at 446 with width 500, and the
  // button sits at 510, 466, below the footer's row.
  void resizeEvent(QResizeEvent* event) override {
    const int w = event->size().width();
    const int h = event->size().height();
    m_text->setGeometry(0, 0, w, h - 44);
    m_footer->setGeometry(0, h - 42, w - 100, 18);
    m_close->setGeometry(w - 90, h - 22, 80, 18);
  }

 private:
  QPlainTextEdit* m_text = nullptr;
  QLabel* m_footer = nullptr;
  QPushButton* m_close = nullptr;
};

// The state is set before the caller connects any signal, so filling in the initial value triggers
// no read-back.
QCheckBox* AddCheck(QDialog* dialog, const char* name, const char* text, QRect where, bool on) {
  auto* box = new QCheckBox(QString::fromUtf8(text), dialog);
  box->setObjectName(QString::fromLatin1(name));
  box->setGeometry(where);
  box->setChecked(on);
  return box;
}

void AddLabel(QWidget* parent, const char* text, QRect where) {
  (new QLabel(QString::fromUtf8(text), parent))->setGeometry(where);
}

}  // namespace

// Any value other than 3, 4 or 5 lands on the last row, so 9 opens as row 3 and is read back as 6.
int FontQualityIndex(int quality) { return quality == 3 ? 0 : quality == 4 ? 1 : quality == 5 ? 2 : 3; }

// An index out of range, such as the -1 of a box without a selection, gives 6.
int FontQualityOfIndex(int index) { return kQualities[index >= 0 && index < 4 ? index : 3]; }

// Edits a working copy: the controls write into `record`, the swatch and the preview paint from
// it, and `*fields` is assigned only after the player confirmed.
bool ShowFontSettingsWindow(WindowHandle owner, FontDialogFields* fields, const FontDialogSources& sources) {
  // Widgets need a full QApplication; a QCoreApplication or QGuiApplication alone is refused as
  // well.
  if (fields == nullptr || qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return false;
  // Declared before the dialog so that it is destroyed after it: Swatch and Preview are children
  // of the dialog and hold pointers to this copy.
  FontDialogFields record = *fields;
  QDialog dialog(OwnerWidget(owner));
  dialog.setObjectName(QStringLiteral("fontSettings"));
  dialog.setWindowTitle(QString::fromUtf8("フォント設定"));
  dialog.setFixedSize(Units(0, 0, 260, 264).size());

  (new QGroupBox(QString::fromUtf8("フォント"), &dialog))->setGeometry(Units(6, 4, 248, 56));
  AddLabel(&dialog, "書体", Units(14, 18, 24, 10));
  auto* family = new QComboBox(&dialog);
  family->setObjectName(QStringLiteral("family"));
  family->setGeometry(Units(42, 16, 148, 14));
  // A family missing from the list leaves row 0 selected, and confirming then returns that row's
  // name. The comparison ignores case and the loop runs on, so among names differing only in case
  // the last one is selected.
  int selected = 0;
  for (std::size_t i = 0; i < sources.families.size(); ++i) {
    const QString name = FontDialogToQ(sources.families[i]);
    family->addItem(name);
    if (name.compare(FontDialogToQ(record.family), Qt::CaseInsensitive) == 0) selected = static_cast<int>(i);
  }
  if (family->count() > 0) family->setCurrentIndex(selected);
  AddLabel(&dialog, "画質", Units(14, 40, 24, 10));
  auto* quality = new QComboBox(&dialog);
  quality->setObjectName(QStringLiteral("quality"));
  quality->setGeometry(Units(42, 38, 120, 14));
  for (const char* text : kQualityTexts) quality->addItem(QString::fromUtf8(text));
  quality->setCurrentIndex(FontQualityIndex(record.quality));

  (new QGroupBox(QString::fromUtf8("スタイル"), &dialog))->setGeometry(Units(6, 64, 248, 100));
  AddLabel(&dialog, "スタイル", Units(14, 76, 32, 10));
  QCheckBox* bold = AddCheck(&dialog, "bold", "太字", Units(18, 90, 60, 12), record.bold);
  QCheckBox* shadow = AddCheck(&dialog, "dropShadow", "ドロップシャドウ", Units(18, 104, 100, 12), record.drop_shadow);
  QCheckBox* outline = AddCheck(&dialog, "outline", "境界線", Units(18, 118, 60, 12), record.outline);
  QCheckBox* emphasis =
      AddCheck(&dialog, "outlineEmphasis", "境界線の強調", Units(100, 118, 80, 12), record.outline_emphasis);
  AddLabel(&dialog, "スタイル色", Units(14, 136, 42, 10));
  auto* swatch = new Swatch(&record, &dialog);
  swatch->setGeometry(Units(60, 134, 40, 14));
  auto* colour = new QPushButton(QString::fromUtf8("設定"), &dialog);
  colour->setObjectName(QStringLiteral("colour"));
  colour->setGeometry(Units(106, 133, 36, 14));

  (new QGroupBox(QString::fromUtf8("プレビュー"), &dialog))->setGeometry(Units(6, 168, 248, 64));
  auto* preview = new Preview(&record, &sources, &dialog);
  preview->setObjectName(QStringLiteral("preview"));
  preview->setGeometry(Units(14, 182, 232, 42));

  auto* licence = new QPushButton(QString::fromUtf8("詳細情報"), &dialog);
  licence->setObjectName(QStringLiteral("licence"));
  licence->setGeometry(Units(6, 242, 60, 16));
  auto* confirm = new QPushButton(QString::fromUtf8("設定"), &dialog);
  confirm->setObjectName(QStringLiteral("confirm"));
  confirm->setGeometry(Units(116, 242, 60, 16));
  confirm->setDefault(true);
  auto* cancel = new QPushButton(QString::fromUtf8("キャンセル"), &dialog);
  cancel->setObjectName(QStringLiteral("cancel"));
  cancel->setGeometry(Units(184, 242, 60, 16));

  // The box is the source of the family; with an empty list the family passed in is kept.
  auto selected_family = [family, &record] {
    return family->count() > 0 ? family->currentText().toStdString() : record.family;
  };
  auto update_licence = [&] { licence->setEnabled(sources.has_licence && sources.has_licence(selected_family())); };
  // Reads all controls whichever one changed, so one function serves every signal. The colour is
  // not among them, because its button writes straight into `record`.
  auto read_back = [&] {
    record.family = selected_family();
    record.quality = FontQualityOfIndex(quality->currentIndex());
    record.bold = bold->isChecked();
    record.drop_shadow = shadow->isChecked();
    record.outline = outline->isChecked();
    record.outline_emphasis = emphasis->isChecked();
    preview->update();
  };
  // Needed once by hand: the selection was set before the signals are connected, so nothing else
  // sets the button's first state.
  update_licence();
  // The slots refer to locals of this function, so the dialog has to run and finish inside it.
  QObject::connect(family, &QComboBox::currentIndexChanged, &dialog, [&] {
    read_back();
    update_licence();
  });
  QObject::connect(quality, &QComboBox::currentIndexChanged, &dialog, [&] { read_back(); });
  for (QCheckBox* box : {bold, shadow, outline, emphasis}) {
    QObject::connect(box, &QCheckBox::toggled, &dialog, [&] { read_back(); });
  }
  QObject::connect(colour, &QPushButton::clicked, &dialog, [&] {
    const QColor chosen = QColorDialog::getColor(ColourOf(record.colour), &dialog);
    // A cancelled colour dialog returns an invalid colour; the old one then stays.
    if (!chosen.isValid()) return;
    // The inverse of ColourOf: red 255, green 128, blue 0 becomes 0x00FF8000. Alpha is dropped.
    record.colour = (static_cast<std::uint32_t>(chosen.red()) << 16) |
                    (static_cast<std::uint32_t>(chosen.green()) << 8) | static_cast<std::uint32_t>(chosen.blue());
    swatch->update();
    preview->update();
  });
  QObject::connect(licence, &QPushButton::clicked, &dialog, [&] {
    if (sources.show_licence) sources.show_licence(selected_family());
  });
  QObject::connect(confirm, &QPushButton::clicked, &dialog, [&] {
    // Read once more because no signal may have fired: an untouched dialog still has to return the
    // listed spelling of the family and a quality from 3 to 6.
    read_back();
    dialog.accept();
  });
  QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);

  // Every result but Accepted leaves the caller's fields as they were, whatever was changed in the
  // controls.
  if (ExecUntilQuit(&dialog) != QDialog::Accepted) return false;
  *fields = record;
  return true;
}

void ShowFontLicenceWindow(WindowHandle owner, const std::string& title, const std::string& footer,
                           const std::string& text) {
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return;
  // The viewer lives on the stack and takes its child widgets with it. Its result is not looked
  // at, since there is nothing to read back.
  LicenceViewer viewer(OwnerWidget(owner), title, footer, text);
  viewer.setObjectName(QStringLiteral("fontLicence"));
  ExecUntilQuit(&viewer);
}

}  // namespace torvex
