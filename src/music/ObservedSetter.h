#pragma once

/// Defines Class::setName(Type) for an observed property held in m_name: an equal value is
/// stored silently, a different one is stored and announced through nameChanged(). Plain
/// operator== gives the rules wanted: a NaN never equals, optionals compare presence first and
/// lists compare element by element.
#define LIRN_OBSERVED_SETTER(Class, Type, name, Name)                                                        \
    void Class::set##Name(Type value) {                                                                      \
        if (m_##name == value)                                                                               \
            return;                                                                                          \
        m_##name = value;                                                                                    \
        emit name##Changed();                                                                                \
    }
