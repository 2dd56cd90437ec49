// Box layouts with spacing 0 and no contents margins, from which cards, pages and rows are built.
#pragma once

#include <QHBoxLayout>
#include <QVBoxLayout>

class TightHBoxLayout : public QHBoxLayout {
public:
    TightHBoxLayout() { tighten(); }
    explicit TightHBoxLayout(QWidget* parent) : QHBoxLayout(parent) { tighten(); }

private:
    void tighten()
    {
        setSpacing(0);
        setContentsMargins(0, 0, 0, 0);
    }
};

class TightVBoxLayout : public QVBoxLayout {
public:
    TightVBoxLayout() { tighten(); }
    explicit TightVBoxLayout(QWidget* parent) : QVBoxLayout(parent) { tighten(); }

private:
    void tighten()
    {
        setSpacing(0);
        setContentsMargins(0, 0, 0, 0);
    }
};
