// -*-c++-*-

/*!
  \file module.cpp
  \brief The Python module vesk: drills written in Python on the C++
  trainer and its episode layer.
*/

#include "vesk_python.h"

#include "env_py.h"

PYBIND11_MODULE( vesk, m )
{
    m.doc() =
        "Drills for the RoboCup Soccer Simulator 2D server, written in Python and run by the\n"
        "vesk C++ trainer: a drill is a vesk.Drill subclass, vesk.run() runs it for a number\n"
        "of episodes against a server (or a stand-in it starts) and gives every episode's\n"
        "record and a summary.";
    m.attr( "__version__" ) = VESK_VERSION;

    vesk_python::bindValues( m );
    vesk_python::bindParams( m );
    vesk_python::bindFiles( m );
    vesk_python::bindStandin( m );
    vesk_python::bindDrill( m );
    vesk_python::bindViews( m );
    vesk_python::bindEnv( m );

    // vesk.env, the environments' Python classes, and their names in vesk
    namespace py = pybind11;
    py::module_ sys = py::module_::import( "sys" );
    py::object env = py::module_::import( "types" ).attr( "ModuleType" )( "vesk.env" );
    env.attr( "__file__" ) = "vesk/env.py";
    py::dict scope = env.attr( "__dict__" );
    scope["_vesk"] = m;
    sys.attr( "modules" )["vesk.env"] = env;
    py::object code = py::module_::import( "builtins" ).attr( "compile" )( ENV_PY, "vesk/env.py", "exec" );
    py::module_::import( "builtins" ).attr( "exec" )( code, scope );
    m.attr( "env" ) = env;
    for ( py::handle name : env.attr( "__all__" ) )
    {
        m.attr( name ) = env.attr( name );
    }
}
