// -*-c++-*-

/*!
  \file module.cpp
  \brief The Python module vesk: drills written in Python on the C++
  trainer and its episode layer.
*/

#include "vesk_python.h"

PYBIND11_MODULE( vesk, m )
{
    m.doc() =
        "Drills for the RoboCup Soccer Simulator 2D server, written in Python and run by the\n"
        "vesk C++ trainer: a drill is a vesk.Drill subclass, vesk.run() runs it for a number\n"
        "of episodes against a server (or a stand-in it starts) and gives every episode's\n"
        "record and a summary.";
    m.attr( "__version__" ) = VESK_VERSION;

    vesk_python::bindValues( m );
    vesk_python::bindStandin( m );
    vesk_python::bindDrill( m );
    vesk_python::bindViews( m );
}
