/*
 * Overrides only the password-mask hint; every other hint goes to the wrapped style.
 */
#include "PasswordStarStyle.h"

int PasswordStarStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                                 QStyleHintReturn* return_data) const {
  if (hint == SH_LineEdit_PasswordCharacter) return u'*';
  return QProxyStyle::styleHint(hint, option, widget, return_data);
}
