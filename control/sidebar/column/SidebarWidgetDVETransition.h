// The DVE page of the transitions palette: the style picker (four carousel pages of direction
// tiles and three graphic styles, only those the switcher supports), rate, direction, fill and
// key sources and the key controls.
#pragma once

#include "SidebarWidgetTransitions.h"

#include <QList>
#include <QPointer>
#include <QVector>

class SidebarCarousel;
class SidebarCarouselPageIndicator;
class SidebarModelDVETransition;
class SidebarWidgetCheckBox;

class SidebarWidgetDVETransition : public SidebarWidgetMixTransition {
    Q_OBJECT
public:
    // Pairs a style value with its button; the button belongs to the widget tree, not to this
    // struct.
    struct StyleButton {
        VynSwitcherDVETransitionStyle style;
        SidebarWidgetPixmapButton* button;
    };

    // The arrows are children of `parent` (the palette), shown only while this page shows.
    explicit SidebarWidgetDVETransition(QWidget* parent);
    // Deletes the two arrows, which are not children of this page.
    ~SidebarWidgetDVETransition() override;

    void updateLayout() override;
    // Both directions of the model wiring.
    void connectToModel(SidebarModelDVETransition* model);

    const QVector<StyleButton>& styleButtons() const { return m_buttons; }
    // Null when no button carries the style.
    SidebarWidgetPixmapButton* buttonFor(VynSwitcherDVETransitionStyle style) const;
    // Holds all four pages, also those left out of the carousel.
    const QList<QWidget*>& groupPages() const { return m_pages; }
    SidebarCarousel* carousel() const { return m_carousel; }
    SidebarCarouselPageIndicator* indicator() const { return m_indicator; }
    SidebarWidgetLabel* groupLabel() const { return m_groupLabel; }
    // Null once the palette has deleted the arrow.
    SidebarWidgetPixmapButton* prevArrow() const { return m_prev; }
    SidebarWidgetPixmapButton* nextArrow() const { return m_next; }
    SidebarFragmentDirection* direction() const { return m_direction; }
    SidebarWidgetLabel* fillLabel() const { return m_fillLabel; }
    SidebarWidgetComboBox* fillList() const { return m_fillList; }
    SidebarWidgetLabel* keyLabel() const { return m_keyLabel; }
    SidebarWidgetComboBox* keyList() const { return m_keyList; }
    SidebarWidgetCheckBox* enableKeyBox() const { return m_enableKey; }
    SidebarWidgetPropertyCheckBox* premultipliedBox() const { return m_premultiplied; }
    SidebarFragmentKeying* keying() const { return m_keying; }
    // Reads true until the first setStyle, because m_graphic starts that way.
    bool isGraphicStyle() const { return m_graphic; }

signals:
    // These signals carry the user's changes to the model; rateChanged is inherited.
    void styleChanged(VynSwitcherDVETransitionStyle style);
    void reverseChanged(bool reverse);
    void flipFlopChanged(bool flipflop);
    void fillSourceChanged(int index);
    // The cut source is the one picked in the key source list.
    void cutSourceChanged(int index);
    void keyEnabledChanged(bool on);
    void premultipliedEnabledChanged(bool on);
    void clipChanged(double clip);
    void gainChanged(double gain);
    void inverseChanged(bool inverse);

public slots:
    // connectToModel ties these slots to the model's signals, except setSupportedStyles, which has
    // to be called directly.
    void setStyle(VynSwitcherDVETransitionStyle style);
    void setReverse(bool reverse);
    void setFlipFlop(bool flipflop);
    void setFillSource(int index);
    void setFillSources(QStringList list);
    void setCutSource(int index);
    void setCutSources(QStringList list);
    void setKeyEnabled(bool on);
    void setPremultipliedEnabled(bool on);
    void setClip(double clip);
    void setGain(double gain);
    void setInverse(bool inverse);
    void setSupportedStyles(SidebarModelDVETransition* dveModel);

protected slots:
    void onStyleButtonClicked();
    void onStylePageChanged(int carouselPageIndex);
    // Works from m_graphic and the two tick boxes, so it has to be called after a change to one of
    // them.
    void updateGfxWidgetEnablement();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // In table order: 0 to 31 are the tiles, eight to a page, and 32 to 34 the graphic styles.
    // Page lookups depend on this.
    QVector<StyleButton> m_buttons;
    QList<QWidget*> m_pages;
    // Titles that match m_pages index by index.
    QStringList m_groupNames;
    SidebarCarousel* m_carousel;
    SidebarWidgetLabel* m_groupLabel;
    SidebarCarouselPageIndicator* m_indicator;
    // QPointer, because the arrows belong to the palette and can be destroyed before this page.
    QPointer<SidebarWidgetPixmapButton> m_prev;
    QPointer<SidebarWidgetPixmapButton> m_next;
    SidebarFragmentDirection* m_direction;
    bool m_graphic = true;
    // The last three of m_buttons again, in the same order, for the layout.
    QList<SidebarWidgetPixmapButton*> m_graphicButtons;
    SidebarWidgetLabel* m_effectsLabel;
    SidebarWidgetLabel* m_fillLabel;
    SidebarWidgetComboBox* m_fillList;
    SidebarWidgetLabel* m_keyLabel;
    SidebarWidgetComboBox* m_keyList;
    SidebarWidgetCheckBox* m_enableKey;
    SidebarWidgetPropertyCheckBox* m_premultiplied;
    SidebarFragmentKeying* m_keying;
};
