#pragma once

#include <QAbstractButton>

namespace lirn {

class InvertedSpinnerView;
class KeyboardStop;
class MusicPlayback;
class TactilePress;
class Theme;

/// The accent circle of play/pause: "pause.fill" while playing, "play.fill" (nudged right)
/// otherwise, and the buffering spinner instead of a glyph while a start is pending and
/// nothing plays. Drawn at the dock's or the expanded player's size.
class PlayPauseButton : public QAbstractButton {
    Q_OBJECT
public:
    struct Sizes {
        double diameter;
        double glyph;
        double playShift;
        double spinner;
        double spinnerLine;
    };
    static Sizes dockSizes() { return {32, 13, 1, 13, 2}; }
    static Sizes expandedSizes() { return {48, 20, 1.5, 18, 2.2}; }

    PlayPauseButton(MusicPlayback *playback, Theme *theme, Sizes sizes, QWidget *parent = nullptr);

    /// The spinner replaces the glyph.
    bool showsSpinner() const;
    /// The glyph drawn when there is no spinner.
    QString glyphName() const;
    const Sizes &sizes() const { return m_sizes; }
    InvertedSpinnerView *spinner() const { return m_spinner; }
    /// A stop of the Tab order (off by default), Space or Return pressing it.
    void setTakesKeyboard(bool takes);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();

    MusicPlayback *m_music;
    Theme *m_theme;
    Sizes m_sizes;
    InvertedSpinnerView *m_spinner;
    TactilePress *m_press;
    KeyboardStop *m_keyboard;
};

} // namespace lirn
