e /* x */ f
