// -*-c++-*-

/*!
  \file trainer_command.h
  \brief The commands a trainer sends to the server, with their exact texts.
*/

#ifndef VESK_TRAINER_TRAINER_COMMAND_H
#define VESK_TRAINER_TRAINER_COMMAND_H

#include <vesk/common/types.h>
#include <vesk/geometry/angle_deg.h>
#include <vesk/geometry/vector_2d.h>
#include <vesk/world/game_mode.h>

#include <iosfwd>
#include <string>

namespace vesk {

/*!
  \class TrainerCommand
  \brief one command of the trainer protocol: its kind, keyword and text.

  toStr() writes the text.  Numbers are written in the stream's current
  format; the protocol wants the defaults of a fresh stream (6 significant
  digits, general notation, classic locale), which str() uses.  In that
  format the commands of this file write their numbers without going
  through the stream's number formatting (same text, less work).  A command whose values are refused writes nothing at all (after
  one line on the standard error stream), so an empty text means "do not
  send".
*/
class TrainerCommand {
public:
    //! command kinds
    enum Type {
        INIT = 0,
        CHECK_BALL = 1,
        LOOK = 2,
        TEAM_NAMES = 3,
        EAR = 4,
        EYE = 5,
        START = 6,
        CHANGE_MODE = 7,
        MOVE = 8,
        RECOVER = 9,
        CHANGE_PLAYER_TYPE = 10,
        SAY = 11,
        COMPRESSION = 12,
        DONE = 13,
        BYE = 14,
    };

protected:
    TrainerCommand() = default;

public:
    virtual ~TrainerCommand() = default;

    //! the command kind
    virtual Type type() const = 0;

    //! writes the command text; writes nothing when the values are refused
    virtual std::ostream & toStr( std::ostream & to ) const = 0;

    //! the command keyword
    virtual std::string name() const = 0;

    /*!
      \brief the command text as it goes to the server: toStr() into a fresh
      stream (default number format, classic locale).
      \return the text, or an empty string when the command refused its values
    */
    std::string str() const;
};

//! "(init (version " version "))"
class TrainerInitCommand : public TrainerCommand {
private:
    double M_version;

public:
    explicit TrainerInitCommand( const double version );

    Type type() const override { return INIT; }
    std::ostream & toStr( std::ostream & to ) const override;
    std::string name() const override { return "init"; }
};

//! "(check_ball)"
class TrainerCheckBallCommand : public TrainerCommand {
public:
    TrainerCheckBallCommand() = default;

    Type type() const override { return CHECK_BALL; }
    std::ostream & toStr( std::ostream & to ) const override;
    std::string name() const override { return "check_ball"; }
};

//! "(look)"
class TrainerLookCommand : public TrainerCommand {
public:
    TrainerLookCommand() = default;

    Type type() const override { return LOOK; }
    std::ostream & toStr( std::ostream & to ) const override;
    std::string name() const override { return "look"; }
};

//! "(team_names)"
class TrainerTeamNamesCommand : public TrainerCommand {
public:
    TrainerTeamNamesCommand() = default;

    Type type() const override { return TEAM_NAMES; }
    std::ostream & toStr( std::ostream & to ) const override;
    std::string name() const override { return "team_names"; }
};

//! "(ear on)" or "(ear off)"
class TrainerEarCommand : public TrainerCommand {
private:
    bool M_on;

public:
    explicit TrainerEarCommand( const bool on );

    Type type() const override { return EAR; }
    std::ostream & toStr( std::ostream & to ) const override;
    std::string name() const override { return "ear"; }
};

//! "(eye on)" or "(eye off)"
class TrainerEyeCommand : public TrainerCommand {
private:
    bool M_on;

public:
    explicit TrainerEyeCommand( const bool on );

    Type type() const override { return EYE; }
    std::ostream & toStr( std::ostream & to ) const override;
    std::string name() const override { return "eye"; }
};

//! "(start)"
class TrainerKickOffCommand : public TrainerCommand {
public:
    TrainerKickOffCommand() = default;

    Type type() const override { return START; }
    std::ostream & toStr( std::ostream & to ) const override;
    std::string name() const override { return "start"; }
};

/*!
  \class TrainerChangeModeCommand
  \brief "(change_mode " play-mode text ")".

  Every play mode of the server, 1 to 51, is written with its text.  Any
  other value (0, PM_MAX and beyond, negative) is no play mode the server
  accepts: the command refuses it with "TrainerChangeModeCommand: illegal
  play mode" and the value, and writes no text.
*/
class TrainerChangeModeCommand : public TrainerCommand {
private:
    PlayMode M_playmode;

public:
    explicit TrainerChangeModeCommand( const PlayMode mode );

    Type type() const override { return CHANGE_MODE; }
    std::ostream & toStr( std::ostream & to ) const override;
    std::string name() const override { return "change_mode"; }
};

/*!
  \class TrainerMoveBallCommand
  \brief "(move (ball) " x " " y ")", with " 0 " vx " " vy before the ")"
  when the velocity is given (valid).
*/
class TrainerMoveBallCommand : public TrainerCommand {
private:
    Vector2D M_pos;
    Vector2D M_vel; //!< INVALIDATED when not given

public:
    TrainerMoveBallCommand( const double x, const double y );

    TrainerMoveBallCommand( const double x, const double y, const double vx, const double vy );

    explicit TrainerMoveBallCommand( const Vector2D & pos, const Vector2D & vel = Vector2D::INVALIDATED );

    Type type() const override { return MOVE; }
    std::ostream & toStr( std::ostream & to ) const override;
    std::string name() const override { return "move"; }
};

/*!
  \class TrainerMovePlayerCommand
  \brief "(move (player " team " " unum ") " x " " y ")", with " " angle
  and then " " vx " " vy before the ")" when given.

  A body angle of exactly -360 means "not given"; a velocity without an
  angle is not written.  A uniform number outside 1..11 is refused.
  Every form that takes an angle accepts a double (degrees) or an AngleDeg
  (its degree value is stored unchanged).
*/
class TrainerMovePlayerCommand : public TrainerCommand {
public:
    //! the body angle that stands for "not given"
    static constexpr double NO_ANGLE = -360.0;

private:
    std::string M_team_name;
    int M_unum;
    Vector2D M_pos;
    double M_angle; //!< degrees; NO_ANGLE when not given
    Vector2D M_vel; //!< INVALIDATED when not given

public:
    TrainerMovePlayerCommand( const std::string & team_name, const int unum, const double x, const double y );

    TrainerMovePlayerCommand( const std::string & team_name, const int unum, const Vector2D & pos );

    TrainerMovePlayerCommand(
        const std::string & team_name, const int unum, const double x, const double y, const double angle );

    TrainerMovePlayerCommand( const std::string & team_name, const int unum, const Vector2D & pos, const double angle );

    TrainerMovePlayerCommand(
        const std::string & team_name, const int unum, const double x, const double y, const AngleDeg & angle );

    TrainerMovePlayerCommand( const std::string & team_name,
                              const int unum,
                              const Vector2D & pos,
                              const AngleDeg & angle );

    TrainerMovePlayerCommand( const std::string & team_name,
                              const int unum,
                              const double x,
                              const double y,
                              const double angle,
                              const double vx,
                              const double vy );

    TrainerMovePlayerCommand( const std::string & team_name,
                              const int unum,
                              const double x,
                              const double y,
                              const AngleDeg & angle,
                              const double vx,
                              const double vy );

    TrainerMovePlayerCommand( const std::string & team_name,
                              const int unum,
                              const Vector2D & pos,
                              const double angle,
                              const double vx,
                              const double vy );

    TrainerMovePlayerCommand( const std::string & team_name,
                              const int unum,
                              const Vector2D & pos,
                              const AngleDeg & angle,
                              const double vx,
                              const double vy );

    TrainerMovePlayerCommand(
        const std::string & team_name, const int unum, const Vector2D & pos, const double angle, const Vector2D & vel );

    TrainerMovePlayerCommand( const std::string & team_name,
                              const int unum,
                              const Vector2D & pos,
                              const AngleDeg & angle,
                              const Vector2D & vel );

    //! true when the uniform number is 1 to 11 (nothing is printed)
    bool check() const;

    Type type() const override { return MOVE; }
    std::ostream & toStr( std::ostream & to ) const override;
    std::string name() const override { return "move"; }
};

//! "(recover)"
class TrainerRecoverCommand : public TrainerCommand {
public:
    TrainerRecoverCommand() = default;

    Type type() const override { return RECOVER; }
    std::ostream & toStr( std::ostream & to ) const override;
    std::string name() const override { return "recover"; }
};

/*!
  \class TrainerChangePlayerTypeCommand
  \brief "(change_player_type " team " " unum " " type ")".

  Only the ids of the announced player types, 0 .. count - 1, are written;
  any other id is refused with "TranierChangePlayerTypeCommand: illegal type
  Id" and the id.  The count is that of the process-wide PlayerTypeSet when
  not given: the player_types the server announced in its player
  parameters, or 7 before they arrive.  Every uniform number is written
  unchanged (the server judges it).
*/
class TrainerChangePlayerTypeCommand : public TrainerCommand {
private:
    std::string M_team_name;
    int M_unum;
    HeteroID M_type;
    int M_type_count; //!< the announced types are 0 .. M_type_count - 1

public:
    //! a command checked against the announced types of PlayerTypeSet::instance()
    TrainerChangePlayerTypeCommand( const std::string & team_name, const int unum, const HeteroID type );

    //! a command checked against type_count announced types
    TrainerChangePlayerTypeCommand( const std::string & team_name,
                                    const int unum,
                                    const HeteroID type,
                                    const int type_count );

    Type type() const override { return CHANGE_PLAYER_TYPE; }
    std::ostream & toStr( std::ostream & to ) const override;
    std::string name() const override { return "change_player_type"; }
};

//! "(say " message ")", the message unchanged (no quoting)
class TrainerSayCommand : public TrainerCommand {
private:
    std::string M_message;

public:
    explicit TrainerSayCommand( const std::string & message );

    Type type() const override { return SAY; }
    std::ostream & toStr( std::ostream & to ) const override;
    std::string name() const override { return "say"; }
};

//! "(compression " level ")"
class TrainerCompressionCommand : public TrainerCommand {
private:
    int M_level;

public:
    explicit TrainerCompressionCommand( const int level );

    Type type() const override { return COMPRESSION; }
    std::ostream & toStr( std::ostream & to ) const override;
    std::string name() const override { return "compression"; }
};

//! "(done)"
class TrainerDoneCommand : public TrainerCommand {
public:
    TrainerDoneCommand() = default;

    Type type() const override { return DONE; }
    std::ostream & toStr( std::ostream & to ) const override;
    std::string name() const override { return "done"; }
};

//! "(bye)": the trainer leaves the server
class TrainerByeCommand : public TrainerCommand {
public:
    TrainerByeCommand() = default;

    Type type() const override { return BYE; }
    std::ostream & toStr( std::ostream & to ) const override;
    std::string name() const override { return "bye"; }
};

} // namespace vesk

#endif
