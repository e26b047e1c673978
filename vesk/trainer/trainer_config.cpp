// -*-c++-*-

/*!
  \file trainer_config.cpp
  \brief The options that decide how the trainer reaches the server.
*/

#include "trainer_config.h"

#include <vesk/param/param_map.h>

namespace vesk {

// Ties option names to the fields of TrainerOptions in one static table, built on the first call
// and shared by registration and checking. TrainerConfig starts from the struct's member defaults
// and passes its own copy to the table when a parameter map is filled. Range checking is a
// separate step that neither the constructor nor the registration runs.
const OptionTable< TrainerOptions > &
TrainerOptions::table()
{
    // no help texts: the trainer's help shows none
    static const OptionTable< TrainerOptions > s_table = {
        { "team_name", "t", "", "one word without spaces, parentheses or quotes", &TrainerOptions::team_name },
        { "version", "v", "", "from 1 to below 100", &TrainerOptions::version },
        { "server_wait_seconds", "", "", "from 1 to 86400", &TrainerOptions::server_wait_seconds },
        { "host", "h", "", "a host name or address", &TrainerOptions::host },
        { "port", "", "", "from 1 to 65535", &TrainerOptions::port },
        { "use_eye", "", "", "on or off", &TrainerOptions::use_eye },
        { "use_ear", "", "", "on or off", &TrainerOptions::use_ear },
    };
    return s_table;
}

bool
TrainerOptions::plainWord( const std::string & text )
{
    for ( const char c : text )
    {
        // Only ASCII 33 to 126 passes: a byte from 128 up is negative where char is signed, so the
        // first test catches it, and the second does where it is unsigned.
        if ( c <= ' ' || c >= 127 || c == '(' || c == ')' || c == '"' ) return false;
    }
    return ! text.empty();
}

// Tests run in table order and the first failure is returned, so later bad values stay unreported.
OptionError
TrainerOptions::check() const
{
    const OptionTable< TrainerOptions > & t = table();
    if ( ! plainWord( team_name ) ) return t.mustBe( "team_name", "[" + team_name + "]" );
    // The negated range also refuses NaN, for which both comparisons are false.
    if ( ! ( version >= 1.0 && version < 100.0 ) ) return t.mustBe( "version", optionNumberText( version ) );
    if ( server_wait_seconds < 1 || server_wait_seconds > 86400 )
    {
        return t.mustBe( "server_wait_seconds", std::to_string( server_wait_seconds ) );
    }
    if ( ! plainWord( host ) ) return t.mustBe( "host", "[" + host + "]" );
    if ( port < 1 || port > 65535 ) return t.mustBe( "port", std::to_string( port ) );
    return OptionError();
}

TrainerConfig::TrainerConfig()
{
    setDefaultParam();
}

void
TrainerConfig::setDefaultParam()
{
    M_options = TrainerOptions();
}

void
TrainerConfig::createParamMap( ParamMap & param_map )
{
    TrainerOptions::table().addTo( param_map, M_options );
}

} // namespace vesk
