/*
 * Builds a plain child widget findable by its object name.
 */
#include "PageStubs.h"

SwitcherBoundWidget::SwitcherBoundWidget(const QString& name, QWidget* parent) : QWidget(parent)
{
    setObjectName(name);
}
