/*
 * Each call makes a new style object, which the caller owns.
 */
#include "style.h"

#include <QStyleFactory>

QStyle *createWindowsStyle() { return QStyleFactory::create(QStringLiteral("Windows")); }
