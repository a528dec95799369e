# Math: scalar helpers, vectors, colours, boxes, transforms, matrices, curves
# and polygon filling. The colours live in src/core and the boxes in
# src/core/boundingvolume but are listed here with the rest of the math.
list(APPEND QAN_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/MathTools.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Seeder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Rand15.cpp
  ${CMAKE_CURRENT_LIST_DIR}/vec2d.cpp
  ${CMAKE_CURRENT_LIST_DIR}/vec3d.cpp
  ${CMAKE_CURRENT_LIST_DIR}/plane.cpp
  ${CMAKE_CURRENT_LIST_DIR}/transform.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Ngon2d.cpp
  ${CMAKE_CURRENT_LIST_DIR}/spline.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BezierCurveFloat.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BezierCurve.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SIMD/SIMD_Matrix44_Software.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SIMD/SIMD_Quaternion_Software.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../Color.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../ColorInteger.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../boundingvolume/AABB.cpp
)
