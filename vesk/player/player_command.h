// -*-c++-*-

/*!
  \file player_command.h
  \brief The texts of the player commands, with their arguments checked.
*/

#ifndef VESK_PLAYER_PLAYER_COMMAND_H
#define VESK_PLAYER_PLAYER_COMMAND_H

#include <vesk/common/types.h>
#include <vesk/player/body_sensor.h>

#include <cstddef>
#include <string_view>

namespace vesk {

//! a team as the attentionto and ear commands name it
enum class TeamSide { OUR, OPP, LEFT, RIGHT };

//! which of the other players' messages the ear command concerns
enum class EarMode { BOTH, PARTIAL, COMPLETE };

/*!
  \class PlayerCommandWriter
  \brief writes the text of one player command of rcssserver 19, or
  refuses it.

  Each operation checks its arguments against the ranges of the server's
  parameters as ServerParam::instance() holds them (the defaults until
  the server's server_param arrived) and against the command grammar;
  then it writes the command into its buffer (text(), reused: nothing is
  allocated) and returns true.  A refused command returns false, leaves
  the buffer empty and keeps the reason in error() ("dash: power 150 is
  outside [0, 100]").  Numbers are written in their shortest exact form,
  which the server's reader takes ("0.5", "-0", "1e-05", never "1.").

  The ranges (the server itself clamps an argument beyond them instead of
  refusing the command, so a refusal here is the only notice):

  | command | argument | range |
  |---|---|---|
  | dash | power, direction | [min_dash_power, max_dash_power], [min_dash_angle, max_dash_angle] |
  | turn | moment | [minmoment, maxmoment] |
  | turn_neck | moment | [minneckmoment, maxneckmoment] |
  | kick | power, direction | [minpower, maxpower], [minmoment, maxmoment] |
  | tackle | direction (protocol 12 on) or power (before) | [minmoment, maxmoment] or [-max_back_tackle_power, max_tackle_power]; the foul flag from protocol 14 on |
  | catch | direction | [min_catch_angle, max_catch_angle] |
  | move | x, y (the player's own side's coordinates) | the field and its margin |
  | change_focus | distance, direction (protocol 18 on) | [-40, 40], [-180, 180] |
  | pointto | distance, direction | [0, 1000], [-180, 180] |
  | attentionto | side, number | 1 to 11, not the player itself |
  | say | text | 1 to say_msg_size characters of [0-9A-Za-z ().+-*\/?<>_] |
  | change_view | width, quality | a quality other than high only without synch_see |
  | compression | level | -1 to 9 |
  | clang | versions | 1 <= min <= max |
*/
class PlayerCommandWriter {
public:
    //! the longest command text
    static constexpr std::size_t CAPACITY = 8192;
    //! the longest team name the server takes
    static constexpr std::size_t MAX_TEAM_NAME = 15;

    explicit PlayerCommandWriter( const double version = 19.0 );

    PlayerCommandWriter( const PlayerCommandWriter & ) = delete;
    PlayerCommandWriter & operator=( const PlayerCommandWriter & ) = delete;

    //! the protocol version the commands are written for
    void setVersion( const double version ) { M_version = version; }
    double version() const { return M_version; }

    //! the server confirmed "(synch_see)": change_view takes only the high quality
    void setSynchSee( const bool on ) { M_synch_see = on; }
    bool synchSee() const { return M_synch_see; }

    //! the player's own side and number, so that attentionto can refuse the player itself
    void setSelf( const SideID side, const int unum );

    //! whether the server takes the name: 1 to 15 characters of [A-Za-z0-9_+-]
    static bool isValidTeamName( std::string_view name );

    //
    // the commands
    //

    //! "(init TEAM (version V))" or with " (goalie)"
    bool init( std::string_view team, const bool goalie );
    //! "(reconnect TEAM UNUM)"
    bool reconnect( std::string_view team, const int unum );

    bool dash( const double power );
    bool dash( const double power, const double direction );
    //! "(dash (l POWER DIR) (r POWER DIR))": each leg on its own
    bool dashLegs( const double left_power,
                   const double left_direction,
                   const double right_power,
                   const double right_direction );
    bool turn( const double moment );
    bool turnNeck( const double moment );
    bool kick( const double power, const double direction );
    bool tackle( const double power_or_direction );
    bool tackle( const double power_or_direction, const bool foul );
    //! "(catch DIR)", the direction relative to the body
    bool goalieCatch( const double direction );
    //! "(move X Y)", in the coordinates of the player's own side (its goal at x = -52.5)
    bool move( const double x, const double y );
    bool changeView( const ViewWidth width );
    bool changeView( const ViewWidth width, const ViewQuality quality );
    bool changeFocus( const double distance, const double direction );
    bool pointTo( const double distance, const double direction );
    bool pointToOff();
    bool attentionTo( const TeamSide side, const int unum );
    bool attentionToOff();
    bool say( std::string_view message );
    bool senseBody();
    bool score();
    bool compression( const int level );
    //! "(ear (on))" or "(ear (off))": every team's messages
    bool ear( const bool on );
    bool ear( const bool on, const TeamSide side, const EarMode mode = EarMode::BOTH );
    bool synchSee();
    bool gaussianSee();
    bool clang( const int min_version, const int max_version );
    bool done();
    bool bye();

    //! the text of the last command written; empty after a refusal
    const char * text() const { return M_text; }
    std::size_t length() const { return M_length; }
    //! why the last command was refused; empty after one that was written
    const char * error() const { return M_error; }

private:
    double M_version;
    bool M_synch_see;
    SideID M_self_side;
    int M_self_unum;
    std::size_t M_length;
    char M_text[CAPACITY];
    char M_error[256];

    //! starts a command: clears the text and the error
    void start();
    void put( std::string_view text );
    void putNumber( const double value );
    void putInt( const long value );
    //! records the reason and clears the text; always false
    bool refuse( const char * format, ... )
#if defined( __GNUC__ )
        __attribute__( ( format( printf, 2, 3 ) ) )
#endif
        ;
    //! true when value is finite and within [lo, hi], else refuses with "COMMAND: WHAT V is outside [lo, hi]"
    bool inRange( const char * command, const char * what, const double value, const double lo, const double hi );
    //! true when the server takes the team name (isValidTeamName()), else refuses with "COMMAND: team name [...] is not ..."
    bool teamNameTaken( const char * command, std::string_view team );
    //! a complete text ends with ')': false if it did not fit
    bool finish();
};

} // namespace vesk

#endif
