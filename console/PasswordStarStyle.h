#pragma once

#include <QProxyStyle>

// Masks a password edit with "*" for every character, whatever mask
// character the platform style would use.
class PasswordStarStyle : public QProxyStyle {
  Q_OBJECT

 public:
  using QProxyStyle::QProxyStyle;

  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* return_data) const override;
};
